// The whole path from the host program's ribbon in a test's home: the modules the host program
// and the relay program load (the item module, the database interface object, the connection
// module, the add-in with its add-in key), the relay program and the host program itself as the
// application's local server, registered as an installer registers them; and the programs run
// to their end.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/com_server.h"

namespace orvtest {

// Where the built modules and programs of the path are.
struct WholePathFiles {
    std::string itemhold, ledgerlane, hookwell, addin;  // modules
    std::string relay, host;                            // programs
};

// Runs a program with the arguments until it ends; its exit code (-1: killed after the time).
inline int RunToEnd(const std::string& program, std::vector<std::string> args, int timeoutMs) {
    ChildProcess child(program, std::move(args));
    if (!child.Started()) return -1;
    const int code = child.Wait(timeoutMs);
    if (code == -1) child.Kill();
    return code;
}

// Registers what the path needs; the names of the steps that failed (none: all registered).
// The crypto and event-log classes are the caller's (a host registers them at its start).
inline std::vector<std::string> RegisterWholePath(const WholePathFiles& files) {
    std::vector<std::string> failed;
    const std::pair<const char*, const std::string*> modules[] = {{"registering the item module", &files.itemhold},
                                                                  {"registering Ledgerlane", &files.ledgerlane},
                                                                  {"registering Hookwell", &files.hookwell},
                                                                  {"registering the add-in", &files.addin}};
    for (const auto& [step, module] : modules)
        if (!module->empty() && CallModuleEntry(*module, "DllRegisterServer") != S_OK) failed.push_back(step);
    if (RunToEnd(files.relay, {"-RegServer"}, 60000) != 0) failed.push_back("registering the relay program");
    if (RunToEnd(files.host, {"-RegServer"}, 60000) != 0) failed.push_back("registering the host program");
    return failed;
}

}  // namespace orvtest
