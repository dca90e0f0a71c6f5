// The record file (".VTD"): a 24-byte header, then per record its entry
// count, its six header bytes and its six-byte entries, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "data/RecordList.h"

namespace vt {

inline constexpr std::size_t kRecordFileHeaderSize = 24;
inline constexpr std::uint32_t kModelNumber = 4410;
// No record file comes near this (a timer holds a few hundred kB): a larger
// one is refused before anything is allocated for what it declares.
inline constexpr std::uint64_t kMostRecordFileBytes = std::uint64_t(1) << 30;

enum class LoadStatus {
    Loaded,
    CannotOpen,     // the system refused to open the file
    ReadFailed,     // the system reported an error while reading it
    TooShort,       // fewer than 24 bytes
    NotRecordFile,  // the header's fixed fields do not match
    Damaged,        // the counts ask for more than the file holds
    TooLarge,       // more than kMostRecordFileBytes
};

// A size as the messages give it: "40 GB", "1.1 GB", "512 kB".
std::string SizeText(std::uint64_t bytes);

// Reads a record file held in memory. On success `out` holds exactly the
// file's records; otherwise it is left as it was.
LoadStatus ParseRecordFile(const std::uint8_t* data, std::size_t size, std::vector<TimingRecord>& out);

// Where a record lies in the bytes of a file held in memory.
struct RecordSpan {
    const std::uint8_t* header;   // its six header bytes
    const std::uint8_t* entries;  // its entries, six bytes each
    std::size_t entryCount;
};

// The records of a file held in memory, found where they lie: the rules of
// ParseRecordFile, nothing copied. `out` holds every record on success and
// nothing otherwise.
LoadStatus ScanRecordFile(const std::uint8_t* data, std::size_t size, std::vector<RecordSpan>& out);

// Reads a record file from an open stream positioned at its start; `size`
// is the file's length. Same contract as ParseRecordFile; the entries of
// all records share one block that `out` keeps.
LoadStatus ReadRecordFile(std::FILE* file, std::uint64_t size, RecordList& out);

// The file's bytes for these records.
std::vector<std::uint8_t> RecordFileBytes(const RecordList& records);

// Writes the file's bytes to a stream; false when a write fails.
bool WriteRecordFile(std::FILE* file, const RecordList& records);

// The whole step as the program uses it. A file that cannot be loaded leaves
// `records` untouched; `message` then names the file and the reason.
bool LoadRecordFile(const std::string& path, RecordList& records, std::string& message);

// The same from a stream that cannot seek, such as standard input: read to
// its end, then parsed; `name` stands for it in `message` ("standard
// input").
bool LoadRecordStream(std::FILE* file, const std::string& name, RecordList& records, std::string& message);

// Saves atomically: the target is replaced only by a complete file, and a
// failed save leaves an existing file as it was.
bool SaveRecordFile(const std::string& path, const RecordList& records, std::string& message);

}  // namespace vt
