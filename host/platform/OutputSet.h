// The outputs of one run, checked and created before its first call and put in place together at
// its end, so that a run destroys nothing: neither a file it reads, nor another output, nor
// anything but a regular file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace atshost {

// Each output must be a regular file or not exist yet, in a folder that exists and is writable,
// and must be neither a file the run reads nor another output: files are compared by their
// identity on the volume, not by their paths. Outputs not committed are removed.
class OutputSet {
  public:
    OutputSet() = default;
    ~OutputSet() { Discard(); }
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // A file the run reads (the scenario), which no output may be.
    void Protect(const std::string& input);

    // Checks target and creates the empty temporary file to write in its place (its path in
    // partial); false with the reason in error.
    bool Add(const std::string& what, const std::string& target, std::string& partial,
             std::string& error);

    // Removes the temporary file of one output, which is then not written.
    void Drop(const std::string& partial);

    // Puts every temporary file in place of its target.
    bool Commit(std::string& error);
    // Removes the temporary files not yet committed.
    void Discard();

  private:
    struct Identity {
        std::uint64_t volume = 0, index = 0;  // of the file, or of its folder when missing
        std::string name;                     // the file's name when it does not exist yet
        bool operator==(const Identity&) const = default;
    };
    struct Input {
        Identity id;
        std::string path;
    };
    struct Entry {
        std::string what, target, partial;
        Identity id;
        bool committed = false;
    };
    // The identity of the file path names, or of the folder it would be made in; false with the
    // reason in error when no output may be written there.
    static bool Identify(const std::string& path, Identity& id, std::string& error);

    std::vector<Input> inputs_;
    std::vector<Entry> entries_;
};

}  // namespace atshost
