#pragma once

#include "app/Controls.h"

#include <QWidget>

#include <vector>

// A control of the window by the name it carries.
template <typename Control>
Control *Find(QWidget &window, const char *name)
{
    Control *control = window.findChild<Control *>(QLatin1String(name));
    if (control == nullptr)
        qFatal("no control %s", name);
    return control;
}

// The texts of a drop-down list's items, in order.
inline std::vector<Text> Items(const ComboBox *combo)
{
    std::vector<Text> items;
    for (int i = 0; i < combo->count(); ++i)
        items.push_back(combo->ItemText(i));
    return items;
}
