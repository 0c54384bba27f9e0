// The header update on arbitrary files, through the status-returning function
// beneath update_header (which would end the fuzzer's process on a failure).
// A file it updates keeps every byte but the rewritten summary fields and gets
// the count of its whole records; a file it refuses is left as it was.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_files.h"
#include "header_update.h"
#include "las_bytes.h"

using veltrax::HeaderUpdate;

namespace {

bool is_summary_byte(std::size_t at) { return (at >= 107 && at < 131) || (at >= 179 && at < 227); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzfiles::silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    static const std::string path = fuzzfiles::scratch_path("tile.las");
    fuzzfiles::write_file(path, data, size);
    const HeaderUpdate status = veltrax::rewrite_header_summary(path.c_str());
    const std::vector<uint8_t> after = fuzzfiles::read_file(path);
    if (after.size() != size) std::abort();
    for (std::size_t at = 0; at < size; ++at)
        if (after[at] != data[at] && (status != HeaderUpdate::updated || !is_summary_byte(at))) std::abort();

    if (status == HeaderUpdate::updated) {
        const uint64_t offset_to_data = VELTRAX_FIELD(LAS12Header, OffsetToData, after.data());
        const uint64_t record_length = VELTRAX_FIELD(LAS12Header, PointDataRecordLength, after.data());
        const uint64_t records = offset_to_data < size ? (size - offset_to_data) / record_length : 0;
        if (VELTRAX_FIELD(LAS12Header, NumberOfPointReturns, after.data()) != records) std::abort();
    }
    return 0;
}
