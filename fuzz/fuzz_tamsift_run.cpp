// A whole Tamsift run in-process: arbitrary input file, attribute text and
// bounds. The input [selector][min: 8 bytes][max: 8 bytes][file bytes]: the
// selector picks the attribute text (valid or not) and whether the bounds are
// typed as plain decimals or in exponent notation (which must be refused).
//
// Whatever happens, the input stays byte-identical; a run that succeeds
// leaves an output whose header counts its whole records; a run that fails
// leaves no output.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Tamsift.h"
#include "fuzz_files.h"
#include "interrupt.h"
#include "las_bytes.h"
#include "run_end.h"

namespace {

struct RunEnded {};

std::string bound_text(const uint8_t *bytes, bool exponent) {
    double value;
    std::memcpy(&value, bytes, sizeof value);
    const char *format = exponent ? "%.17g" : "%f";
    std::string text(static_cast<std::size_t>(std::snprintf(nullptr, 0, format, value)), '\0');
    std::snprintf(text.data(), text.size() + 1, format, value);
    return text;
}

} // namespace

// Here a failed run ends only itself; its streams close as the stack unwinds,
// and what it wrote is removed as the program's exit would remove it.
[[noreturn]] void tamsift::end_run() {
    veltrax::platform::remove_armed_output();
    throw RunEnded{};
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzfiles::silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    constexpr std::size_t kPrefix = 17;
    if (size < kPrefix) return 0;
    static const char *const kAttributes[16] = {"1", "2", "3", "4", "5", "6", "7", "8",
                                                "9", "10", "11", "12", "13", "0", "14", "01"};
    static const std::string in = fuzzfiles::scratch_path("in.las"), out = fuzzfiles::scratch_path("out.las");
    const uint8_t *file = data + kPrefix;
    const std::size_t file_size = size - kPrefix;
    fuzzfiles::write_file(in, file, file_size);
    std::remove(out.c_str());

    std::string args[6] = {"Tamsift", in, out, kAttributes[data[0] & 0x0F], bound_text(data + 1, data[0] & 0x80),
                           bound_text(data + 9, data[0] & 0x80)};
    char *argv[7] = {};
    for (int k = 0; k < 6; ++k) argv[k] = args[k].data();

    bool succeeded = false;
    try {
        succeeded = tamsift::run(6, argv) == 0;
    } catch (const RunEnded &) {
    }
    std::fflush(stdout);

    if (fuzzfiles::read_file(in) != std::vector<uint8_t>(file, file + file_size)) std::abort();
    const std::vector<uint8_t> output = fuzzfiles::read_file(out);
    if (succeeded) {
        if (output.size() < veltrax::kPublicHeaderSize) std::abort();
        const uint64_t offset_to_data = VELTRAX_FIELD(LAS12Header, OffsetToData, output.data());
        const uint64_t record_length = VELTRAX_FIELD(LAS12Header, PointDataRecordLength, output.data());
        const uint64_t count = VELTRAX_FIELD(LAS12Header, NumberOfPointReturns, output.data());
        if (count == 0 || output.size() != offset_to_data + count * record_length) std::abort();
    } else if (std::filesystem::exists(out)) {
        std::abort();
    }
    return 0;
}
