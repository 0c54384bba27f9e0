// Tamsift: copies the points of a LAS file whose chosen attribute lies in an
// inclusive range to a new LAS file, and rewrites that file's header.
//
// usage: Tamsift <Input LAS> <Output LAS> <Attribute> <Min> <Max>
#include <cstdlib>
#include <string>
#include <vector>

#include "Tamsift.h"
#include "console.h"
#include "interrupt.h"
#include "process.h"
#include "run_end.h"

[[noreturn]] void tamsift::end_run() { std::exit(-1); }

int main(int argc, char **argv) {
    veltrax::platform::fail_writes_instead_of_signals();
    veltrax::platform::handle_interruptions();
    // Every way out of a failed run ends the process, the toolkit's own
    // (update_header ends it on a failure) included: whatever the run had
    // written goes with it. A complete run has disarmed the removal.
    std::atexit(veltrax::platform::remove_armed_output);
    veltrax::platform::use_utf8_console();
    std::vector<std::string> arguments = veltrax::platform::utf8_arguments(argc, argv);
    std::vector<char *> utf8_argv;
    for (std::string &argument : arguments) utf8_argv.push_back(argument.data());
    utf8_argv.push_back(nullptr);
    return tamsift::run(static_cast<int>(arguments.size()), utf8_argv.data());
}
