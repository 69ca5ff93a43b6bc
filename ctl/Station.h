#pragma once

#include "ctl/Arguments.h"
#include "ctl/Configuration.h"
#include "host/WaitHandle.h"

#include <ostream>

class PortDirectory;

// The production bench: until interrupted, every port keeps offering setting
// mode, and each device switched on at one of them gets the configuration of
// --from, is read back and sent back to working mode; then one record for it
// is appended to the log and synced to the disk before the port takes the
// next device, and one line goes to out. A device that answers the
// setting-mode command without "setting" is sent back and recorded once.
// With --port all the station offers only on serial adapters and port-folder
// links, and those that appear join; ports that go away are offered again
// once they are back. A port for which no thread can be made is left out.
// The log is opened before anything is sent: BadInput when it cannot be
// written. An interruption finishes the devices in hand (those that have the
// setting-mode command); then 0 when every device was done, else 1 (also when
// a record could not be written, which stops the station).
int RunStation(const Request &request, const ConfigRecord &fromFile, PortDirectory &ports, WaitHandle interruptions,
               std::ostream &out, std::ostream &err);
