/*
 * Parses the window's command line and supplies the help and version texts.
 */
#include "face/WindowOptions.h"

WindowOptions ParseWindowOptions(const std::vector<std::string> &arguments)
{
    WindowOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // Arguments other than these are skipped and left to the toolkit. A fault does not stop
        // the loop; only a missing value at the end does.
        std::string file;
        if (argument == "--help" || argument == "-h") {
            options.Help = true;
            continue;
        }
        if (argument == "--version") {
            options.Version = true;
            continue;
        }
        if (argument == "--trace") {
            if (i + 1 == arguments.size()) {
                options.Fault = "--trace needs a FILE";
                break;
            }
            // The next argument is taken as the file whatever it is, so "--trace --help" traces
            // into a file named "--help".
            file = arguments[++i];
        } else if (argument.rfind("--trace=", 0) == 0) {
            // 8 is the length of "--trace=".
            file = argument.substr(8);
        } else {
            continue;
        }
        if (file.empty())
            options.Fault = "--trace needs a FILE";
        else if (!options.TraceFile.empty())
            options.Fault = "--trace is given twice";
        else
            options.TraceFile = file;
    }
    // After any fault no trace file is kept.
    if (!options.Fault.empty())
        options.TraceFile.clear();
    return options;
}

std::string WindowUsage()
{
    return "Usage: tq5520 [--trace FILE]\n"
           "Shows the TQ-5520's configuration window: pick the port, press CONN within the device's\n"
           "first five seconds, then READ, SET, or SEND a line.\n"
           "  --trace FILE  append a trace of the line to FILE, one line per event\n"
           "  --help        show this and end\n"
           "  --version     show the version and end\n"
           "For scripts and benches: tq5520ctl --help.\n";
}

std::string WindowVersion()
{
    return std::string("tq5520 ") + TQ5520_VERSION;
}
