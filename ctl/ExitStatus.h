#pragma once

// What tq5520ctl ends with.
enum ExitStatus
{
    Done = 0,
    DeviceFailed = 1,     // no answer, setting mode refused, an incomplete configuration
    BadInput = 2,         // usage, a file or an option; nothing was sent
    PortUnavailable = 3,  // the port cannot be opened
    ReadBackDiffers = 4,  // the device holds something else than was set
};
