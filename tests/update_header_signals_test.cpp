// The header update reads through a mapping and catches the bus errors of a
// file cut short under it; a library must not leave that handler behind for
// its caller, nor take the caller's bus errors for its own.
#include <gtest/gtest.h>

#include <csignal>

#include "Veltrax_LiDAR.h"
#include "test_support.h"

using testsupport::ScratchDir;

namespace {

volatile sig_atomic_t callers_handler_ran = 0;

void callers_handler(int) { callers_handler_ran = 1; }

TEST(UpdateHeaderSignals, gives_the_callers_bus_error_handler_back) {
    lasfix::LasFile file;
    file.points.resize(1000);
    ScratchDir dir;
    const std::string path = dir.write("tile.las", lasfix::file_bytes(file));
    const testsupport::ChildResult result = testsupport::run_in_child([&] {
        struct sigaction mine = {};
        mine.sa_handler = callers_handler;
        sigaction(SIGBUS, &mine, nullptr);
        update_header(path.c_str());
        struct sigaction now = {};
        sigaction(SIGBUS, nullptr, &now);
        if ((now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != callers_handler) return 1;
        raise(SIGBUS);
        return callers_handler_ran ? 0 : 2;
    });
    EXPECT_EQ(result.status, 0) << "1: another handler was left in place; 2: the caller's never ran";
}

} // namespace
