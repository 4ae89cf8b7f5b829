.pragma library

// A screen reader's "Press" on a push-type control does what a click does. Qt Quick lists a
// Press for a push button by its role, and for any item whose `Accessible.onPressAction` is
// handled; it answers the press with that handler, else with the item's
// `accessiblePressAction()` function. Its own controls have neither: a press is reported done
// and nothing happens. So each control of this style handles the press by calling its
// `accessiblePressAction()`, which clicks it here; a use that means something else by a press
// declares its own `accessiblePressAction()` (a second handler would run beside this one).
//
// A disabled control ignores the press as it ignores a click; a checkable one changes its state
// first and says it was toggled, as a click does (a checked one among exclusive siblings stays
// checked; `toggle()` alone changes the state without saying so), then reports the click, which
// a menu item turns into its `triggered`.
function click(control) {
    if (!control.enabled)
        return
    if (control.checkable && !(control.checked && control.autoExclusive)) {
        control.toggle()
        control.toggled()
    }
    control.clicked()
}
