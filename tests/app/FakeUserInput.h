// Input as a user gives it, through the X server's test extension on the display named by
// $DISPLAY: the keyboard goes to the window under the pointer, as on a desktop without a window
// manager.
#pragma once

// Moves the pointer to (x, y) of the screen and presses Control with the key of the character
// there. False when the display or its test extension cannot be reached.
bool PressControlKeyAt(int x, int y, char key);
