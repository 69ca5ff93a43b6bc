#pragma once

#include "face/ToolWindow.h"
#include "layout/WindowLayout.h"

#include <functional>

// A window's controls by their layout names, as its toolkit keeps them.
struct ControlsByName
{
    std::function<EditControl *(const char *name)> Edit;
    std::function<ButtonControl *(const char *name)> Button;
    std::function<ComboControl *(const char *name)> Combo;
};

// The view of a window's controls, found by name, and its information box.
ToolWindow ViewByName(const ControlsByName &controls, std::function<void(const Text &)> showInfo);

// Gives a drop-down list the items the layout says it holds when the window
// is built.
void FillStartItems(ComboControl &combo, ComboItems items);
