/*
 * Binds the window's controls to the face. For each entry of the layout table, the control is
 * looked up by name and cast by its kind. Each of its signals whose routine is set then gets a
 * connection that runs that routine on the face. The window's own closing signal runs the closing
 * routine.
 */
#include "app/MainWindow.h"

#include "app/Controls.h"
#include "face/Face.h"
#include "face/Routines.h"
#include "layout/WindowLayout.h"

// Each event runs the routine the layout table gives it. The window is the
// context of each connection, so none outlives it.
void MainWindow::WireTo(Face &face)
{
    Face *f = &face;
    // The face is captured by pointer, so it must outlive every connection made here; a routine of
    // None gets no connection at all.
    const auto wire = [this, f](auto *control, auto signal, Routine routine) {
        if (routine != Routine::None)
            connect(control, signal, this, [f, routine] { Run(routine, *f); });
    };
    for (const ControlLayout &layout : MainWindowLayout()) {
        QWidget *control = m_controls.at(layout.Name);
        switch (layout.Kind) {
        case ControlKind::Button:
            wire(static_cast<Button *>(control), &Button::clicked, layout.Clicked);
            break;
        case ControlKind::Edit:
            wire(static_cast<EditBox *>(control), &EditBox::contentChanged, layout.ContentChanged);
            break;
        case ControlKind::Combo:
            wire(static_cast<ComboBox *>(control), &ComboBox::aboutToDropDown, layout.ListOpening);
            wire(static_cast<ComboBox *>(control), &ComboBox::itemSelected, layout.ItemChosen);
            break;
        // Any other kind is left unwired.
        default:
            break;
        }
    }
    connect(this, &MainWindow::closing, this, [f] { OnMainWindowClosing(*f); });
}
