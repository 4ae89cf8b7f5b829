# The shell's tests on a real display server: X grabs, XTest presses, the tray over D-Bus.
