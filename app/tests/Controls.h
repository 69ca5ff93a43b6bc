#pragma once

#include "app/Controls.h"

#include <QWidget>

// A control of the window by the name it carries.
template <typename Control>
Control *Find(QWidget &window, const char *name)
{
    Control *control = window.findChild<Control *>(QLatin1String(name));
    if (control == nullptr)
        qFatal("no control %s", name);
    return control;
}
