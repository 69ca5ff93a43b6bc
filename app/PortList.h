#pragma once

class ComboBox;
class PortDirectory;

// Rebuilds the port list from the ports present now, one item "COMN" with the
// value N a port, the description and device in its tooltip; selects the
// first. The port in use stays as it was.
void RefreshPortList(ComboBox &combo, PortDirectory &ports);
