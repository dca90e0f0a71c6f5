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

// What a walk through a record file hands over, record by record: its six
// header bytes and its entry count, then its entries, six bytes each, in one
// or more pieces. The bytes are valid only during the call.
class RecordVisitor {
public:
    virtual ~RecordVisitor() = default;
    virtual void Record(const std::uint8_t* header, std::size_t entryCount) = 0;
    virtual void Entries(const std::uint8_t* entries, std::size_t count) = 0;
};

// Walks a record file from an open stream positioned at its start; `size` is
// the file's length. The rules of ParseRecordFile, read in pieces of at most
// 64 kB, so that no more memory is taken whatever the file declares. The
// visitor may have seen records before a damage is found: only Loaded vouches
// for them.
LoadStatus WalkRecordFile(std::FILE* file, std::uint64_t size, RecordVisitor& visitor);

// The same over a file's bytes held in memory, each record's entries in one
// piece.
LoadStatus WalkRecordBytes(const std::uint8_t* data, std::size_t size, RecordVisitor& visitor);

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
