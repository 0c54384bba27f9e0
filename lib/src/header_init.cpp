// Header initialisers: the public header of a new LAS 1.0, 1.1 or 1.2 file,
// with neutral values that the caller completes to describe its points.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Veltrax_LiDAR.h"
#include "las_bytes.h"

namespace {

// The family's name with its terminator: the first 24 of the 32 bytes.
constexpr char kGeneratingSoftware[] = "Veltrax LiDAR Utilities";
static_assert(sizeof kGeneratingSoftware == 24);

// Writes the fields in record order. Only the first byte of GUIDData4 and of
// SystemIdentifier and the first 24 of GeneratingSoftware are written: the
// rest of those fields (46 bytes) keeps what the caller had there.
template <typename Header>
void initialize(Header *ph, uint8_t minor) {
    unsigned char *h = reinterpret_cast<unsigned char *>(ph);

    std::memcpy(h + offsetof(Header, LASF), "LASF", 4);
    if constexpr (std::is_same_v<Header, LAS10Header>) {
        VELTRAX_SET_FIELD(Header, Reserved, h, 0);
    } else if constexpr (std::is_same_v<Header, LAS11Header>) {
        VELTRAX_SET_FIELD(Header, FileSourceID, h, 0);
        VELTRAX_SET_FIELD(Header, Reserved, h, 0);
    } else {
        VELTRAX_SET_FIELD(Header, FileSourceID, h, 0);
        VELTRAX_SET_FIELD(Header, GlobalEncoding, h, 0);
    }
    VELTRAX_SET_FIELD(Header, GUIDData1, h, 0);
    VELTRAX_SET_FIELD(Header, GUIDData2, h, 0);
    VELTRAX_SET_FIELD(Header, GUIDData3, h, 0);
    h[offsetof(Header, GUIDData4)] = 0;
    VELTRAX_SET_FIELD(Header, VersionMajor, h, 1);
    VELTRAX_SET_FIELD(Header, VersionMinor, h, minor);
    h[offsetof(Header, SystemIdentifier)] = 0;
    std::memcpy(h + offsetof(Header, GeneratingSoftware), kGeneratingSoftware, sizeof kGeneratingSoftware);
    if constexpr (std::is_same_v<Header, LAS10Header>) {
        VELTRAX_SET_FIELD(Header, FlightDateJulian, h, 0);
        VELTRAX_SET_FIELD(Header, Year, h, 0);
    } else {
        VELTRAX_SET_FIELD(Header, FileCreationDay, h, 0);
        VELTRAX_SET_FIELD(Header, FileCreationYear, h, 0);
    }
    VELTRAX_SET_FIELD(Header, HeaderSize, h, veltrax::kPublicHeaderSize);
    VELTRAX_SET_FIELD(Header, OffsetToData, h, veltrax::kPublicHeaderSize);
    VELTRAX_SET_FIELD(Header, NumberOfVariableLengthRecords, h, 0);
    VELTRAX_SET_FIELD(Header, PointDataFormatID, h, 0);
    VELTRAX_SET_FIELD(Header, PointDataRecordLength, h, 0);
    VELTRAX_SET_FIELD(Header, NumberOfPointReturns, h, 0);
    for (std::size_t k = 0; k < 5; ++k)
        veltrax::store_le<uint32_t>(h + offsetof(Header, NumberOfPointsByReturn) + 4 * k, 0);
    VELTRAX_SET_FIELD(Header, XScaleFactor, h, 1.0);
    VELTRAX_SET_FIELD(Header, YScaleFactor, h, 1.0);
    VELTRAX_SET_FIELD(Header, ZScaleFactor, h, 1.0);
    VELTRAX_SET_FIELD(Header, XOffset, h, 0.0);
    VELTRAX_SET_FIELD(Header, YOffset, h, 0.0);
    VELTRAX_SET_FIELD(Header, ZOffset, h, 0.0);
    VELTRAX_SET_FIELD(Header, MaxX, h, 0.0);
    VELTRAX_SET_FIELD(Header, MinX, h, 0.0);
    VELTRAX_SET_FIELD(Header, MaxY, h, 0.0);
    VELTRAX_SET_FIELD(Header, MinY, h, 0.0);
    VELTRAX_SET_FIELD(Header, MaxZ, h, 0.0);
    VELTRAX_SET_FIELD(Header, MinZ, h, 0.0);
}

} // namespace

extern "C" {

void initialize_header10(LAS10Header *ph) { initialize(ph, 0); }

void initialize_header11(LAS11Header *ph) { initialize(ph, 1); }

void initialize_header12(LAS12Header *ph) { initialize(ph, 2); }

} // extern "C"
