// Tamsift-batch and signals: an interruption stops the running tiles, the
// summary tells what finished, and the driver ends by the signal; a driver
// whose standard error is not a terminal writes nothing there.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "posix/child_process.h"
#include "transcript.h"

using testsupport::ScratchDir;

namespace {

// Three one-point tiles, the second of which blocks under the stand-in.
void three_tiles(const ScratchDir &scratch) {
    // Copies of one sample under three names. A name holding "block" makes the program given by
    // --tamsift announce itself on the FIFO and then wait for a signal.
    std::filesystem::create_directories(scratch.file("tiles"));
    for (const char *name : {"a.las", "b_block.las", "c.las"})
        std::filesystem::copy_file(testsupport::real_sample("liblas_1.2_0.las"), scratch.file("tiles/") + name);
}

TEST(BatchSignals, TerminationStopsTheRunningTileReportsWhatFinishedAndEndsByTheSignal) {
    // Both signals must give the same summary, and the driver must end by whichever one it
    // received.
    for (const int signal_number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal_number);
        ScratchDir scratch;
        three_tiles(scratch);
        const std::string fifo = scratch.file("fifo");
        // The FIFO is made before the fork. Opening it for reading below blocks until the tile's
        // program opens it for writing, which is what synchronises the test with the run.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // With -j 1 the tiles run one at a time in sorted order. When b_block.las announces
        // itself, a.las is done and c.las has not begun: one kept, two not finished.
        const std::vector<std::string> args = {"-j", "1", "--tamsift", BATCH_STAND_IN_PATH, "--report",
                                               scratch.file("report.csv"), "-o", scratch.file("out"), "9", "2", "2",
                                               scratch.file("tiles")};
        const std::vector<char *> argv = testsupport::exec_arguments(TAMSIFT_BATCH_PATH, args);
        const testsupport::ForkedChild batch = testsupport::fork_with_output([&] {
            // The variable is set only in the child, so the driver and the programs it starts
            // inherit it while the test process does not.
            setenv("BATCH_STAND_IN_FIFO", fifo.c_str(), 1);
            execv(TAMSIFT_BATCH_PATH, argv.data());
        });
        // The stand-in is running b_block.las once it has written this line.
        std::ifstream running(fifo);
        std::string line;
        // This blocks until the line arrives. If the writer closes without writing, the assertion
        // stops this round instead of signalling at the wrong moment.
        ASSERT_TRUE(std::getline(running, line));
        // The signal goes to the driver's process alone. The expected results rest on the driver
        // stopping the running tile and writing its summary before it ends.
        ASSERT_EQ(kill(batch.pid, signal_number), 0);
        const testsupport::ChildResult ended = testsupport::collect(batch);
        ASSERT_EQ(ended.signal, signal_number);
        const std::string &out = ended.out;
        // Everything from "Completed in" on is cut off, and the rest is masked before comparing.
        EXPECT_EQ(transcript::masked(out.substr(0, out.find("Completed in"))),
                  "\nTiles          : 3\n  kept         : 1\n  empty        : 0\n  refused      : 0\n"
                  "  failed       : 0\n  skipped      : 0\n  not finished : 2 (interrupted)\n"
                  "Points read    : 1\nPoints kept    : 1\n");
        EXPECT_TRUE(testsupport::file_exists(scratch.file("out/a.las")));
        EXPECT_FALSE(testsupport::file_exists(scratch.file("out/c.las")));
        std::ifstream report(scratch.file("report.csv"));
        std::string rows((std::istreambuf_iterator<char>(report)), {});
        // One newline ends the column names and one ends a.las's row, so the interrupted tiles get
        // no row.
        EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2); // the column names and a.las
    }
}

// Abort counts as a failure named by its signal. Exit status 3 counts as a failure that carries
// the program's non-blank printed text, and either makes the driver exit 1.
TEST(BatchSignals, ARunThatCrashesOrEndsWithAnotherStatusFailed) {
    ScratchDir scratch;
    std::filesystem::create_directories(scratch.file("tiles"));
    for (const char *name : {"a_abort.las", "b_exit3.las"})
        std::filesystem::copy_file(testsupport::real_sample("liblas_1.2_0.las"), scratch.file("tiles/") + name);
    const testsupport::ChildResult r = testsupport::run_program(
        TAMSIFT_BATCH_PATH, {"--tamsift", BATCH_STAND_IN_PATH, "-o", scratch.file("out"), "9", "2", "2",
                             scratch.file("tiles")});
    EXPECT_EQ(r.status, 1);
    const std::string tiles = scratch.file("tiles/");
    EXPECT_EQ(r.out.substr(r.out.find("\nFailed:")), "\nFailed:\n  " + tiles + "a_abort.las: ended by signal " +
                                                          std::to_string(SIGABRT) + "\n  " + tiles +
                                                          "b_exit3.las: something odd; exit status 3\n");
}

// The tile is LAS 1.3, so it is refused and the run exits 1. The summary still goes to standard
// output, while standard error, a plain file here, must stay empty.
TEST(BatchSignals, NothingOnStandardErrorWhenItIsNotATerminal) {
    ScratchDir scratch;
    std::filesystem::create_directories(scratch.file("tiles"));
    std::filesystem::copy_file(testsupport::real_sample("laspy_simple1_3.las"), scratch.file("tiles/a.las"));
    const std::string errors = scratch.file("stderr");
    const std::vector<std::string> args = {"-o", scratch.file("out"), "9", "2", "2", scratch.file("tiles")};
    const std::vector<char *> argv = testsupport::exec_arguments(TAMSIFT_BATCH_PATH, args);
    const testsupport::ChildResult r = testsupport::collect(testsupport::fork_with_output([&] {
        // The redirection happens in the child after the fork, so only the driver's standard error
        // goes to the file; standard output is still captured.
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        execv(TAMSIFT_BATCH_PATH, argv.data());
    }));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("  refused      : 1\n"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(errors), 0u);
}

} // namespace
