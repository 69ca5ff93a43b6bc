#pragma once

class ComboControl;
class PortDirectory;

// Fills the list with the ports present now, each with its COM number as
// item value, and selects the first; selecting here is not the user's choice.
void RefreshPortList(ComboControl &combo, PortDirectory &ports);
