#pragma once

class Link;
struct ToolWindow;

void OnReadClicked(Link &link);
void OnSetClicked(Link &link);
void OnSendClicked(Link &link);

// Content-changed handlers: hold the box to 0..10000.
void OnIntervalChanged(const ToolWindow &window);
void OnTimeoutChanged(const ToolWindow &window);
