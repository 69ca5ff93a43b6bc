/*
 * Turns the command line, without the program's name, into a Request and reports the first fault
 * in words. ParseArguments finds the command, then walks the options: each is checked against the
 * command and against repeats, and its value goes to ParsePorts, ParseSeconds, ApplyFieldOption or
 * straight into the Request. Arguments that are not options are gathered, and rules about the
 * whole command are checked last: ports wanted, --out with one port, send's single TEXT (checked
 * by TerminalLine), and set's choice of file or fields. Usage is the help text, and its options
 * per command match what the allowed test in ParseArguments accepts.
 */
#include "ctl/Arguments.h"

#include "ctl/FieldOptions.h"
#include "host/Encoding.h"
#include "host/Utf8.h"
#include "protocol/Commands.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

const char *const Usage =
    "Usage:\n"
    "  tq5520ctl ports\n"
    "  tq5520ctl read --port PORTS [--json] [--out FILE] [--wait SECONDS]\n"
    "                 [--trace FILE]\n"
    "  tq5520ctl set  --port PORTS (--from FILE | FIELD OPTIONS) [--no-verify] [--json]\n"
    "                 [--wait SECONDS] [--trace FILE]\n"
    "  tq5520ctl send --port PORTS [--json] [--wait SECONDS] [--trace FILE] TEXT\n"
    "  tq5520ctl station --from FILE --log FILE [--port PORTS] [--quiet] [--trace FILE]\n"
    "  tq5520ctl --help | --version\n"
    "\n"
    "Reads and writes the configuration of a TQ-5520 over a serial port, as the tq5520\n"
    "window does: it puts the device into setting mode, reads its version and\n"
    "configuration, does its work and sends the device back to working mode.\n"
    "\n"
    "  ports             list the serial ports: COMn, description, device path\n"
    "  read              print the configuration (--json: as JSON); --out FILE also\n"
    "                    writes it to FILE as JSON: a regular file, whole or not at\n"
    "                    all, keeping its mode and owner; a link is followed, and a\n"
    "                    device, a FIFO or a link to nothing is refused\n"
    "  set               write a configuration: all of it from a JSON file written by\n"
    "                    read --out, or single fields with FIELD OPTIONS; then read it\n"
    "                    back and compare (unless --no-verify)\n"
    "  send              send TEXT and CR LF, and print what the device answers\n"
    "  station           a production bench: until interrupted, catch every device\n"
    "                    switched on at one of the ports, write the configuration of\n"
    "                    --from, read it back, send the device back to working mode\n"
    "                    and append a JSON line for it to the --log FILE (a regular\n"
    "                    file; synced to the disk before the port takes the next\n"
    "                    device); with --port all, the default, it offers on serial\n"
    "                    adapters and port-folder links only, and those that appear\n"
    "                    join; ports that go away come back; one line per device on\n"
    "                    the output. On a terminal a board below those lines shows\n"
    "                    every port's state (waiting, configuring, done, failed,\n"
    "                    gone, busy), what to do with a failed device, and the\n"
    "                    tally; a failure rings the bell (--quiet: not)\n"
    "\n"
    "FIELD OPTIONS:\n"
    "  --com1 .. --com4 BAUD,PARITY   or only BAUD or only PARITY, e.g. --com1 115200,even\n"
    "                    BAUD: 1200 2400 4800 9600 19200 38400 57600 115200 230400\n"
    "                    PARITY: none odd even\n"
    "  --timeout N, --interval N      whole numbers from 0 to 10000\n"
    "\n"
    "  --port PORTS      a port named as the window names it (see ports), several\n"
    "                    as COM3,COM4 or with --port again, or all: every port\n"
    "                    present at the start but the kernel's console, those you\n"
    "                    may not open and, on Windows, Bluetooth ports. With several\n"
    "                    ports each device is worked on at the same time on its own\n"
    "                    connection, and one line per device tells its port,\n"
    "                    version, result and seconds as it\n"
    "                    finishes (--json: one JSON object per line with port,\n"
    "                    result, exit, version, configuration, message)\n"
    "  --wait SECONDS    until the device answers or the time is up, keep offering the\n"
    "                    setting-mode command, so that the device can be switched on\n"
    "                    meanwhile: it accepts it only in its first five seconds\n"
    "  --trace FILE      append a trace of the line to FILE (- for the standard\n"
    "                    error): every byte both ways with its time in UTC, the port\n"
    "                    opened and closed, each reply's end, each step and how it\n"
    "                    ended, one line each with the port; a trace that cannot be\n"
    "                    written stops with one message, and the work goes on\n"
    "\n"
    "Exit status: 0 done; 1 the device did not answer, refused setting mode or gave an\n"
    "incomplete configuration (nothing written); 2 bad usage or input (nothing sent);\n"
    "3 the port cannot be opened, or another program has it (a port is held for the\n"
    "whole run), or it was lost (the message says why); 4 the configuration read\n"
    "back differs from what was set.\n"
    "With several ports: 0 when every device is done, else the highest status of a\n"
    "device that failed. station: 0 when every device it took was done, else 1.\n"
    "An interrupt (Ctrl-C, Ctrl-\\, SIGTERM, SIGHUP: 128 and its number) still sends\n"
    "a device that may be in setting mode back to working mode; the station first\n"
    "finishes the devices in hand.\n";

namespace {

// "COM3" and "com12" give 3 and 12; "COM", "COM03", "COM3a" and "COM12345" are refused. Lengths 4
// to 7 leave one to four digits, so atoi sees at most 9999 and cannot overflow.
bool ParsePort(const std::string &value, int &number)
{
    if (value.size() < 4 || value.size() > 7)
        return false;
    for (size_t i = 0; i < 3; ++i) {
        // The cast keeps bytes of 0x80 and above from reaching toupper as negative values, which
        // would be undefined.
        if (std::toupper(static_cast<unsigned char>(value[i])) != "COM"[i])
            return false;
    }
    const std::string digits = value.substr(3);
    // A leading zero is refused, so each port has one spelling and COM0 cannot pass.
    if (digits.front() == '0' || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = std::atoi(digits.c_str());
    return number >= 1;
}

// One --port value: a port, a comma list of them, or all.
bool ParsePorts(const std::string &value, Request &request, std::string &error)
{
    // Only "all" and "ALL" mean every port; "All" goes on to ParsePort and is refused as a port
    // name. A second --port all is refused as well.
    if (value == "all" || value == "ALL") {
        if (!request.PortNumbers.empty() || request.AllPorts) {
            error = "--port all takes no other port";
            return false;
        }
        request.AllPorts = true;
        return true;
    }
    // A port list after an earlier --port all.
    if (request.AllPorts) {
        error = "--port all takes no other port";
        return false;
    }
    size_t start = 0;
    for (;;) {
        const size_t comma = value.find(',', start);
        // The piece up to the next comma or the end. An empty piece, as in "COM3,,COM4" or a
        // trailing comma, is shorter than four and fails ParsePort.
        const std::string name = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int number = 0;
        if (name == "all" || name == "ALL") {
            error = "--port all takes no other port";
            return false;
        }
        if (!ParsePort(name, number)) {
            error = "--port: \"" + name + "\" is not a port name such as COM3, nor all";
            return false;
        }
        // PortNumbers collects across repeated --port options, so "--port COM3 --port com3" is
        // refused just as "COM3,COM3" is.
        if (std::find(request.PortNumbers.begin(), request.PortNumbers.end(), number) != request.PortNumbers.end()) {
            error = "--port: COM" + std::to_string(number) + " is given twice";
            return false;
        }
        request.PortNumbers.push_back(number);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

// Seconds as a decimal number, up to a day.
bool ParseSeconds(const std::string &value, std::chrono::milliseconds &wait)
{
    // Without the filter, strtod would also accept an exponent, hex, inf, nan, signs and leading
    // blanks. Requiring a digit refuses ".".
    if (value.empty() || value.find_first_not_of("0123456789.") != std::string::npos ||
        value.find_first_of("0123456789") == std::string::npos)
        return false;
    char *end = nullptr;
    const double seconds = std::strtod(value.c_str(), &end);
    // In "1.2.3", strtod stops at the second dot, so end falls short and the value is refused.
    if (end != value.c_str() + value.size() || seconds < 0 || seconds > 86400)
        return false;
    // Truncated to whole ms: "2.5" gives 2500 ms and "0.0004" gives 0. The largest value,
    // 86400000, fits easily.
    wait = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    return true;
}

// The terminal line, from the command line's encoding to the device's.
bool TerminalLine(const std::string &argument, Text &line, std::string &error)
{
    const std::u16string text = Utf8ToUtf16(argument);
    line = Utf16ToGbk(text);
    // An empty TEXT is refused before the round trip.
    if (line.empty()) {
        error = "send: TEXT is empty: there is nothing to send";
        return false;
    }
    // A character GBK cannot carry does not come back the same after conversion, so it is refused
    // here rather than sent as something else.
    if (GbkToUtf16(line) != text) {
        error = "send: TEXT holds characters the device's code page (GBK) cannot carry";
        return false;
    }
    // Giving the length 3 puts the zero byte among the characters searched; a plain literal would
    // end at it. The search runs on the GBK bytes that will be sent.
    if (line.find_first_of(std::string("\r\n\0", 3)) != Text::npos) {
        error = "send: TEXT must be one line: no CR, LF or zero byte";
        return false;
    }
    // The limit counts GBK bytes, not characters, so a Chinese character uses two of them.
    if (line.size() > LongestTerminalLine) {
        error = "send: TEXT is " + std::to_string(line.size()) + " bytes; at most " +
                std::to_string(LongestTerminalLine) + " go out as one line";
        return false;
    }
    return true;
}

} // namespace

bool ParseArguments(const std::vector<std::string> &arguments, Request &request, std::string &error)
{
    // Reset first, so nothing from an earlier parse survives a failure or a repeat.
    request = Request{};
    if (arguments.empty()) {
        error = "no command given";
        return false;
    }
    const std::string &command = arguments.front();
    // These are recognised only as the first argument. After a command, "--help" goes through the
    // option checks and is refused as unknown.
    if (command == "--help" || command == "-h" || command == "--version") {
        request.Command = command == "--version" ? Request::Kind::Version : Request::Kind::Help;
        if (arguments.size() > 1) {
            error = command + " takes nothing more";
            return false;
        }
        return true;
    }
    static const std::pair<const char *, Request::Kind> commands[] = {
        {"ports", Request::Kind::Ports}, {"read", Request::Kind::Read},
        {"set", Request::Kind::Set}, {"send", Request::Kind::Send}, {"station", Request::Kind::Station}};
    bool known = false;
    for (const auto &[name, value] : commands) {
        if (command == name) {
            request.Command = value;
            known = true;
        }
    }
    if (!known) {
        error = "unknown command \"" + command + "\"";
        return false;
    }

    const bool read = request.Command == Request::Kind::Read;
    const bool set = request.Command == Request::Kind::Set;
    const bool send = request.Command == Request::Kind::Send;
    const bool station = request.Command == Request::Kind::Station;
    std::set<std::string> seen;
    std::vector<std::string> positional;
    for (size_t i = 1; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::optional<std::string> value;
        // Anything not starting with "--" is positional, "-h" included. "--" makes the next
        // argument positional, so TEXT may begin with "--", as in send --port COM3 -- --x.
        if (option.rfind("--", 0) != 0 || option == "--") {
            if (option == "--" && i + 1 < arguments.size())
                option = arguments[++i];
            positional.push_back(option);
            continue;
        }
        // The "--opt=value" form is split first, so the checks below see the bare option name.
        const size_t equals = option.find('=');
        if (equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        }
        // flag and takesValue only choose the error's wording: "--json is not an option of ports",
        // but "unknown option --colour for read".
        const bool flag = option == "--json" || option == "--no-verify" || option == "--quiet";
        const bool takesValue = option == "--port" || option == "--out" || option == "--wait" || option == "--from" ||
                                option == "--log" || option == "--trace" || IsFieldOption(option);
        // Which command takes which option. ports and the help forms take none, so any option
        // after ports fails here.
        const bool allowed = ((option == "--port" || option == "--trace") && (read || set || send || station)) ||
                             (option == "--wait" && (read || set || send)) || (option == "--json" && (read || set || send)) ||
                             (option == "--out" && read) || (option == "--from" && (set || station)) ||
                             ((option == "--log" || option == "--quiet") && station) ||
                             ((option == "--no-verify" || IsFieldOption(option)) && set);
        if (!allowed) {
            error = (flag || takesValue ? option + " is not an option of " : "unknown option " + option + " for ") + command;
            return false;
        }
        // --port may come again, each time with more ports.
        if (option != "--port" && !seen.insert(option).second) {
            error = option + " is given twice";
            return false;
        }
        if (flag) {
            // "--json=1" and similar forms are refused.
            if (value) {
                error = option + " takes no value";
                return false;
            }
            if (option == "--json")
                request.Json = true;
            else if (option == "--quiet")
                request.Quiet = true;
            else
                request.Verify = false;
            continue;
        }
        // Without "=", the next argument is the value whatever it looks like: "--out --json" names
        // a file called --json.
        if (!value) {
            if (i + 1 >= arguments.size()) {
                error = option + " needs a value";
                return false;
            }
            value = arguments[++i];
        }
        if (option == "--port") {
            if (!ParsePorts(*value, request, error))
                return false;
        } else if (option == "--wait") {
            std::chrono::milliseconds wait{};
            if (!ParseSeconds(*value, wait)) {
                error = "--wait: \"" + *value + "\" is not a number of seconds from 0 to 86400";
                return false;
            }
            request.Wait = wait;
        } else if (option == "--out") {
            request.OutFile = *value;
        } else if (option == "--from") {
            request.FromFile = *value;
        } else if (option == "--log") {
            request.LogFile = *value;
        } else if (option == "--trace") {
            // "--trace=" leaves an empty value. "-" is the one name with a meaning of its own.
            if (value->empty()) {
                error = "--trace needs a FILE (- for the standard error)";
                return false;
            }
            request.TraceFile = *value;
        } else if (!ApplyFieldOption(option, *value, request.Changes, error)) {
            return false;
        }
    }

    // Options were already refused in the loop, so only stray arguments are left to check.
    if (request.Command == Request::Kind::Ports) {
        if (!positional.empty()) {
            error = "ports takes no arguments";
            return false;
        }
        return true;
    }
    if (station) {
        if (!positional.empty()) {
            error = "unexpected argument \"" + positional.front() + "\"";
            return false;
        }
        if (request.FromFile.empty() || request.LogFile.empty()) {
            error = "station needs --from FILE and --log FILE";
            return false;
        }
        // The station defaults to every port, while read, set and send need --port.
        if (request.PortNumbers.empty())
            request.AllPorts = true;
        return true;
    }
    if (request.PortNumbers.empty() && !request.AllPorts) {
        error = command + " needs --port COMn";
        return false;
    }
    // --port all counts as several even if only one port is present.
    if (!request.OutFile.empty() && request.SeveralPorts()) {
        error = "--out takes one port: a file holds one device's configuration";
        return false;
    }
    if (send) {
        if (positional.size() != 1) {
            error = positional.empty() ? "send needs the TEXT to send" : "send takes one TEXT; quote it if it has blanks";
            return false;
        }
        // send's TEXT is checked last, after the port rules.
        return TerminalLine(positional.front(), request.Line, error);
    }
    if (!positional.empty()) {
        error = "unexpected argument \"" + positional.front() + "\"";
        return false;
    }
    // The equality holds when both are absent or both are given, so exactly one must be present.
    // An empty "--from=" counts as absent.
    if (set && request.FromFile.empty() == request.Changes.Empty()) {
        error = request.FromFile.empty() ? "set needs --from FILE or field options (--com1 .. --com4, --timeout, --interval)"
                                         : "set takes --from FILE or field options, not both";
        return false;
    }
    return true;
}
