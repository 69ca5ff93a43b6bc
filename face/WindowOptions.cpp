#include "face/WindowOptions.h"

WindowOptions ParseWindowOptions(const std::vector<std::string> &arguments)
{
    WindowOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        std::string file;
        if (argument == "--trace") {
            if (i + 1 == arguments.size()) {
                options.Fault = "--trace needs a FILE";
                break;
            }
            file = arguments[++i];
        } else if (argument.rfind("--trace=", 0) == 0) {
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
    if (!options.Fault.empty())
        options.TraceFile.clear();
    return options;
}
