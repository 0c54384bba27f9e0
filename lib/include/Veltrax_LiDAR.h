/*
 * Veltrax LiDAR toolkit: the ASPRS LAS 1.0-1.2 record layouts (point formats
 * 0-3) and the routines shared by the Veltrax LiDAR Utilities.
 *
 * Byte order. Every record below is a byte-exact image of the file: packed,
 * little-endian, read and written whole. On a little-endian host (x86, ARM in
 * its usual mode) the fields can be used directly. On a big-endian host the
 * multi-byte fields still hold the file's little-endian bytes and must be
 * swapped by the caller; the library itself never reads or writes a field
 * through the host's byte order, so its routines work on either kind of host.
 */
#ifndef VELTRAX_LIDAR_H
#define VELTRAX_LIDAR_H

#include <stddef.h>
#include <stdint.h>

/* The toolkit's version. VELTRAX_LIDAR_VERSION grows with every release:
 * major * 10000 + minor * 100 + patch, e.g. 10000 for 1.0.0. */
#define VELTRAX_LIDAR_VERSION_MAJOR 1
#define VELTRAX_LIDAR_VERSION_MINOR 0
#define VELTRAX_LIDAR_VERSION_PATCH 0
#define VELTRAX_LIDAR_VERSION                                              \
    (VELTRAX_LIDAR_VERSION_MAJOR * 10000 + VELTRAX_LIDAR_VERSION_MINOR * 100 + \
     VELTRAX_LIDAR_VERSION_PATCH)

/* A DLL exports exactly the names marked dllexport, and its callers reach
 * them through the import library; a shared object built with hidden
 * visibility exports the names marked default. */
#if defined(_WIN32)
#  if defined(VELTRAX_LIDAR_BUILDING)
#    define VELTRAX_API __declspec(dllexport)
#  else
#    define VELTRAX_API __declspec(dllimport)
#  endif
#elif defined(VELTRAX_LIDAR_BUILDING)
#  define VELTRAX_API __attribute__((visibility("default")))
#else
#  define VELTRAX_API
#endif

#ifdef __cplusplus
#  define VELTRAX_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
extern "C" {
#else
#  define VELTRAX_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#pragma pack(push, 1)

/* LAS 1.0 public header block, 227 bytes. */
typedef struct LAS10Header {
    char LASF[4];
    uint32_t Reserved;
    uint32_t GUIDData1;
    uint16_t GUIDData2;
    uint16_t GUIDData3;
    uint8_t GUIDData4[8];
    uint8_t VersionMajor;
    uint8_t VersionMinor;
    char SystemIdentifier[32];
    char GeneratingSoftware[32];
    uint16_t FlightDateJulian;
    uint16_t Year;
    uint16_t HeaderSize;
    uint32_t OffsetToData;
    uint32_t NumberOfVariableLengthRecords;
    uint8_t PointDataFormatID;
    uint16_t PointDataRecordLength;
    uint32_t NumberOfPointReturns; /* the number of point records */
    uint32_t NumberOfPointsByReturn[5];
    double XScaleFactor;
    double YScaleFactor;
    double ZScaleFactor;
    double XOffset;
    double YOffset;
    double ZOffset;
    double MaxX;
    double MinX;
    double MaxY;
    double MinY;
    double MaxZ;
    double MinZ;
} LAS10Header;

/* LAS 1.1 public header block, 227 bytes. */
typedef struct LAS11Header {
    char LASF[4];
    uint16_t FileSourceID;
    uint16_t Reserved;
    uint32_t GUIDData1;
    uint16_t GUIDData2;
    uint16_t GUIDData3;
    uint8_t GUIDData4[8];
    uint8_t VersionMajor;
    uint8_t VersionMinor;
    char SystemIdentifier[32];
    char GeneratingSoftware[32];
    uint16_t FileCreationDay;
    uint16_t FileCreationYear;
    uint16_t HeaderSize;
    uint32_t OffsetToData;
    uint32_t NumberOfVariableLengthRecords;
    uint8_t PointDataFormatID;
    uint16_t PointDataRecordLength;
    uint32_t NumberOfPointReturns; /* the number of point records */
    uint32_t NumberOfPointsByReturn[5];
    double XScaleFactor;
    double YScaleFactor;
    double ZScaleFactor;
    double XOffset;
    double YOffset;
    double ZOffset;
    double MaxX;
    double MinX;
    double MaxY;
    double MinY;
    double MaxZ;
    double MinZ;
} LAS11Header;

/* LAS 1.2 public header block, 227 bytes. The headers of every accepted
 * version are read into this image: the fields the toolkit uses lie at the
 * same offsets in all three. */
typedef struct LAS12Header {
    char LASF[4];
    uint16_t FileSourceID;
    uint16_t GlobalEncoding;
    uint32_t GUIDData1;
    uint16_t GUIDData2;
    uint16_t GUIDData3;
    uint8_t GUIDData4[8];
    uint8_t VersionMajor;
    uint8_t VersionMinor;
    char SystemIdentifier[32];
    char GeneratingSoftware[32];
    uint16_t FileCreationDay;
    uint16_t FileCreationYear;
    uint16_t HeaderSize;
    uint32_t OffsetToData;
    uint32_t NumberOfVariableLengthRecords;
    uint8_t PointDataFormatID;
    uint16_t PointDataRecordLength;
    uint32_t NumberOfPointReturns; /* the number of point records */
    uint32_t NumberOfPointsByReturn[5];
    double XScaleFactor;
    double YScaleFactor;
    double ZScaleFactor;
    double XOffset;
    double YOffset;
    double ZOffset;
    double MaxX;
    double MinX;
    double MaxY;
    double MinY;
    double MaxZ;
    double MinZ;
} LAS12Header;

/* Point data record format 0, 20 bytes. Its fields open every other format. */
typedef struct LAS12fm0 {
    int32_t X;
    int32_t Y;
    int32_t Z;
    uint16_t Intensity;
    uint8_t bitfield; /* bits 0-2 return number, 3-5 number of returns,
                         6 scan direction flag, 7 edge of flight line */
    uint8_t Classification;
    int8_t ScanAngleRank;
    uint8_t UserData;       /* file marker in LAS 1.0 */
    uint16_t PointSourceID; /* user bit field in LAS 1.0 */
} LAS12fm0;

/* Point data record format 1, 28 bytes. */
typedef struct LAS12fm1 {
    int32_t X;
    int32_t Y;
    int32_t Z;
    uint16_t Intensity;
    uint8_t bitfield;
    uint8_t Classification;
    int8_t ScanAngleRank;
    uint8_t UserData;
    uint16_t PointSourceID;
    double GPSTime;
} LAS12fm1;

/* Point data record format 2, 26 bytes. */
typedef struct LAS12fm2 {
    int32_t X;
    int32_t Y;
    int32_t Z;
    uint16_t Intensity;
    uint8_t bitfield;
    uint8_t Classification;
    int8_t ScanAngleRank;
    uint8_t UserData;
    uint16_t PointSourceID;
    uint16_t Red;
    uint16_t Green;
    uint16_t Blue;
} LAS12fm2;

/* Point data record format 3, 34 bytes. */
typedef struct LAS12fm3 {
    int32_t X;
    int32_t Y;
    int32_t Z;
    uint16_t Intensity;
    uint8_t bitfield;
    uint8_t Classification;
    int8_t ScanAngleRank;
    uint8_t UserData;
    uint16_t PointSourceID;
    double GPSTime;
    uint16_t Red;
    uint16_t Green;
    uint16_t Blue;
} LAS12fm3;

#pragma pack(pop)

/* The layouts are the file's: any padding or reordering would corrupt files. */
#define VELTRAX_CHECK_OFFSET(type, field, offset) \
    VELTRAX_STATIC_ASSERT(offsetof(type, field) == (offset), #type "." #field " must sit at byte " #offset)

#define VELTRAX_CHECK_HEADER_TAIL(type)                 \
    VELTRAX_CHECK_OFFSET(type, LASF, 0);                \
    VELTRAX_CHECK_OFFSET(type, GUIDData1, 8);           \
    VELTRAX_CHECK_OFFSET(type, GUIDData2, 12);          \
    VELTRAX_CHECK_OFFSET(type, GUIDData3, 14);          \
    VELTRAX_CHECK_OFFSET(type, GUIDData4, 16);          \
    VELTRAX_CHECK_OFFSET(type, VersionMajor, 24);       \
    VELTRAX_CHECK_OFFSET(type, VersionMinor, 25);       \
    VELTRAX_CHECK_OFFSET(type, SystemIdentifier, 26);   \
    VELTRAX_CHECK_OFFSET(type, GeneratingSoftware, 58); \
    VELTRAX_CHECK_OFFSET(type, HeaderSize, 94);         \
    VELTRAX_CHECK_OFFSET(type, OffsetToData, 96);       \
    VELTRAX_CHECK_OFFSET(type, NumberOfVariableLengthRecords, 100); \
    VELTRAX_CHECK_OFFSET(type, PointDataFormatID, 104); \
    VELTRAX_CHECK_OFFSET(type, PointDataRecordLength, 105); \
    VELTRAX_CHECK_OFFSET(type, NumberOfPointReturns, 107);  \
    VELTRAX_CHECK_OFFSET(type, NumberOfPointsByReturn, 111); \
    VELTRAX_CHECK_OFFSET(type, XScaleFactor, 131);      \
    VELTRAX_CHECK_OFFSET(type, YScaleFactor, 139);      \
    VELTRAX_CHECK_OFFSET(type, ZScaleFactor, 147);      \
    VELTRAX_CHECK_OFFSET(type, XOffset, 155);           \
    VELTRAX_CHECK_OFFSET(type, YOffset, 163);           \
    VELTRAX_CHECK_OFFSET(type, ZOffset, 171);           \
    VELTRAX_CHECK_OFFSET(type, MaxX, 179);              \
    VELTRAX_CHECK_OFFSET(type, MinX, 187);              \
    VELTRAX_CHECK_OFFSET(type, MaxY, 195);              \
    VELTRAX_CHECK_OFFSET(type, MinY, 203);              \
    VELTRAX_CHECK_OFFSET(type, MaxZ, 211);              \
    VELTRAX_CHECK_OFFSET(type, MinZ, 219);              \
    VELTRAX_STATIC_ASSERT(sizeof(type) == 227, #type " must be 227 bytes")

VELTRAX_CHECK_HEADER_TAIL(LAS10Header);
VELTRAX_CHECK_OFFSET(LAS10Header, Reserved, 4);
VELTRAX_CHECK_OFFSET(LAS10Header, FlightDateJulian, 90);
VELTRAX_CHECK_OFFSET(LAS10Header, Year, 92);

VELTRAX_CHECK_HEADER_TAIL(LAS11Header);
VELTRAX_CHECK_OFFSET(LAS11Header, FileSourceID, 4);
VELTRAX_CHECK_OFFSET(LAS11Header, Reserved, 6);
VELTRAX_CHECK_OFFSET(LAS11Header, FileCreationDay, 90);
VELTRAX_CHECK_OFFSET(LAS11Header, FileCreationYear, 92);

VELTRAX_CHECK_HEADER_TAIL(LAS12Header);
VELTRAX_CHECK_OFFSET(LAS12Header, FileSourceID, 4);
VELTRAX_CHECK_OFFSET(LAS12Header, GlobalEncoding, 6);
VELTRAX_CHECK_OFFSET(LAS12Header, FileCreationDay, 90);
VELTRAX_CHECK_OFFSET(LAS12Header, FileCreationYear, 92);

#define VELTRAX_CHECK_POINT_CORE(type)              \
    VELTRAX_CHECK_OFFSET(type, X, 0);               \
    VELTRAX_CHECK_OFFSET(type, Y, 4);               \
    VELTRAX_CHECK_OFFSET(type, Z, 8);               \
    VELTRAX_CHECK_OFFSET(type, Intensity, 12);      \
    VELTRAX_CHECK_OFFSET(type, bitfield, 14);       \
    VELTRAX_CHECK_OFFSET(type, Classification, 15); \
    VELTRAX_CHECK_OFFSET(type, ScanAngleRank, 16);  \
    VELTRAX_CHECK_OFFSET(type, UserData, 17);       \
    VELTRAX_CHECK_OFFSET(type, PointSourceID, 18)

VELTRAX_CHECK_POINT_CORE(LAS12fm0);
VELTRAX_STATIC_ASSERT(sizeof(LAS12fm0) == 20, "LAS12fm0 must be 20 bytes");

VELTRAX_CHECK_POINT_CORE(LAS12fm1);
VELTRAX_CHECK_OFFSET(LAS12fm1, GPSTime, 20);
VELTRAX_STATIC_ASSERT(sizeof(LAS12fm1) == 28, "LAS12fm1 must be 28 bytes");

VELTRAX_CHECK_POINT_CORE(LAS12fm2);
VELTRAX_CHECK_OFFSET(LAS12fm2, Red, 20);
VELTRAX_CHECK_OFFSET(LAS12fm2, Green, 22);
VELTRAX_CHECK_OFFSET(LAS12fm2, Blue, 24);
VELTRAX_STATIC_ASSERT(sizeof(LAS12fm2) == 26, "LAS12fm2 must be 26 bytes");

VELTRAX_CHECK_POINT_CORE(LAS12fm3);
VELTRAX_CHECK_OFFSET(LAS12fm3, GPSTime, 20);
VELTRAX_CHECK_OFFSET(LAS12fm3, Red, 28);
VELTRAX_CHECK_OFFSET(LAS12fm3, Green, 30);
VELTRAX_CHECK_OFFSET(LAS12fm3, Blue, 32);
VELTRAX_STATIC_ASSERT(sizeof(LAS12fm3) == 34, "LAS12fm3 must be 34 bytes");

#undef VELTRAX_CHECK_POINT_CORE
#undef VELTRAX_CHECK_HEADER_TAIL
#undef VELTRAX_CHECK_OFFSET

/*
 * File validation. Each prints its own message on standard output and returns
 * a status; none ends the process.
 */

/* 0 if the file can be opened for reading, -1 after a message if not. */
VELTRAX_API int16_t file_access(const char *filename);

/* 0 if the name ends in a dot and the three characters of `extension`
 * (given without the dot), -1 after a message if not. Case-sensitive. */
VELTRAX_API int16_t check_file_extension(const char *filename, const char *extension);

/* Prints message 1 ("does NOT exist"), 2 ("already exists") or 3 ("specified
 * twice") about `text`; any other number prints nothing. */
VELTRAX_API void error_msg(int i, const char *text);

/* The file class (LASType) of a LAS file:
 *   1 LAS 1.0 format 0    2 LAS 1.0 format 1
 *   3 LAS 1.1 format 0    4 LAS 1.1 format 1
 *   5 LAS 1.2 format 0    6 LAS 1.2 format 1
 *   7 LAS 1.2 format 2    8 LAS 1.2 format 3
 *   0 LAS 1.0 or 1.1 declaring format 2 or 3 (no usable record layout)
 *  -1 rejected, after a message. */
VELTRAX_API int16_t check_las(const char *filename);

/*
 * Header update: recomputes the point count, the counts by return and the
 * bounding box of a LAS file from its point records and rewrites them in
 * place. Returns only on success; on any failure it prints a message and ends
 * the process with exit status -1, leaving the file as it was.
 */
VELTRAX_API void update_header(const char *filename);

/*
 * Header initialisers: prepare the public header of a new LAS file. Each
 * writes the signature, its version, "Veltrax LiDAR Utilities" as the
 * generating software, HeaderSize and OffsetToData 227, unit scale factors and
 * zeros elsewhere, the point format and record length included (the caller
 * sets those). Bytes 17-23, 27-57 and 82-89 keep what the caller's record held.
 */

/* Prepares a LAS 1.0 header. */
VELTRAX_API void initialize_header10(LAS10Header *ph);

/* Prepares a LAS 1.1 header. */
VELTRAX_API void initialize_header11(LAS11Header *ph);

/* Prepares a LAS 1.2 header. */
VELTRAX_API void initialize_header12(LAS12Header *ph);

/*
 * Index-carrying quicksorts: sort `p` ascending in place and apply every
 * exchange to `p_ind` as well, so that an index array filled with 0, 1, 2, ...
 * tells afterwards where each sorted value stood. Not stable. The range forms
 * take inclusive bounds; an empty range or a count of 1 or less changes
 * nothing. The depth-limited forms sort the two parts of the first `deep`
 * levels concurrently (on a bounded number of threads, all joined before they
 * return) and give exactly the arrays that the plain forms give.
 *
 * No form fails or ends the process: the depth-limited forms start at most
 * one helper thread fewer than the processors the process may use (its
 * affinity mask and, on Linux, its control group's CPU quota), shared by all
 * calls in the process, and sort a part on the calling thread when a helper
 * cannot be started.
 *
 * Worst case: the pivot is the middle element of each range, which splits
 * ascending, descending and constant input evenly, but organ-pipe and
 * V-shaped input (values that rise to the middle and fall again, or fall and
 * rise: heights across a valley, scan angles across a swath) can make every
 * partition split off a few elements only. The time is then quadratic in the
 * count: about 1.6 s at 65,536 values and several minutes at a million. The
 * exchanges, and with them the index array, are part of the toolkit's
 * contract; shuffle such data first, or sort it with another routine,
 * where the order of equal values does not matter.
 */

/* Sorts p[left] to p[right]. */
VELTRAX_API void l_qs(int32_t *p, int32_t left, int32_t right, int32_t *p_ind);

/* Sorts the first `count` elements of `p`. */
VELTRAX_API void l_quicksort(int32_t *p, int32_t count, int32_t *p_ind);

/* Sorts p[left] to p[right]. IEEE comparison: arrays holding NaN end in no
 * promised order. */
VELTRAX_API void d_qs(double *p, int32_t left, int32_t right, int32_t *p_ind);

/* Sorts the first `count` elements of `p`. */
VELTRAX_API void d_quicksort(double *p, int32_t count, int32_t *p_ind);

/* As l_qs, concurrently for the first `deep` levels (a negative `deep` counts
 * as 0). */
VELTRAX_API void l_parallel_qs(int32_t *p, int32_t left, int32_t right, int32_t *p_ind, int32_t deep);

/* As l_quicksort, concurrently for the first 15 levels. */
VELTRAX_API void l_parallel_quicksort(int32_t *p, int32_t count, int32_t *p_ind);

/* As d_qs, concurrently for the first `deep` levels (a negative `deep` counts
 * as 0). */
VELTRAX_API void d_parallel_qs(double *p, int32_t left, int32_t right, int32_t *p_ind, int32_t deep);

/* As d_quicksort, concurrently for the first 15 levels. */
VELTRAX_API void d_parallel_quicksort(double *p, int32_t count, int32_t *p_ind);

/*
 * Argument validators for the tools' command lines. All output goes to
 * standard output.
 */

/* Returns if `str` holds only ASCII digits with at most one '.' and at most
 * one '-' (and is not a lone '.' or '-'); otherwise prints a message and ends
 * the process with exit status -1. */
VELTRAX_API void check_numeric_argument(const char *str);

/* 0 if `text` is exactly "Y", "N", "y" or "n"; -1 after a message if not. */
VELTRAX_API int16_t check_YN(const char *text);

/* Returns if `str` names an ASCII DEM file (.asc), or a floating-point binary
 * one (.flt) whose header file (same name, .hdr) can be opened for reading;
 * otherwise prints messages and ends the process with exit status -1. The
 * extension checks print their own messages along the way. */
VELTRAX_API void check_DEM(const char *str);

/* Prints the Veltrax LiDAR Utilities banner. */
VELTRAX_API void credits(void);

#ifdef __cplusplus
}
#endif

#endif /* VELTRAX_LIDAR_H */
