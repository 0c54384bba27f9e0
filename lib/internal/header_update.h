// The header update beneath the exported update_header: every outcome comes
// back as a status, so that the scan and the rewrite can be exercised without
// ending the process. Shared by the library and its fuzz targets; not
// installed, not exported.
#ifndef VELTRAX_HEADER_UPDATE_H
#define VELTRAX_HEADER_UPDATE_H

namespace veltrax {

enum class HeaderUpdate {
    updated,             // the header now describes the records
    rejected,            // check_las refused the file (and said why)
    no_record_layout,    // an accepted class without a record layout
    cannot_open,         // the open for update failed
    cannot_read_header,  // fewer than 227 bytes
    cannot_allocate,     // no memory for the record buffer
    cannot_read_records, // the seek to OffsetToData or a read failed
    cannot_write,        // the header write or the close failed
};

// Recomputes the point count, the counts by return and the bounding box of
// `filename` from its records and rewrites them in place. Prints nothing of
// its own (check_las may print); any status but `updated` leaves the file as
// it was, except `cannot_write`, where the write itself failed.
HeaderUpdate rewrite_header_summary(const char *filename);

} // namespace veltrax

#endif
