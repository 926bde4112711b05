// The folder a supervised child works in, and what a plug-in leaves in the folders it can reach:
// a run's own folder, made empty for it in the system's temporary folder and removed with it, and
// a picture of a folder's files taken before and after, whose differences are the files a plug-in
// created, changed or removed there.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace atshost {

class WorkFolder {
  public:
    WorkFolder();   // check ok()
    ~WorkFolder();  // removes the folder and whatever was left in it
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// The files of one folder (not those of the folders in it), each with what tells a change.
struct FolderPicture {
    struct File {
        std::uint64_t bytes = 0;
        std::uint64_t written = 0;  // the last write's time, as the file system keeps it
        bool folder = false;
    };
    std::string folder;
    std::map<std::string, File> files;  // by name
};

FolderPicture Picture(const std::string& folder);

// What differs between two pictures of the same folder, a line per file: "created NAME (N
// bytes)", "changed NAME", "removed NAME". Names for which skip says true are left out.
std::vector<std::string> Differences(const FolderPicture& before, const FolderPicture& after,
                                     const std::function<bool(const std::string&)>& skip = nullptr);

// The folder of a path ("" for a bare name).
std::string FolderOf(const std::string& path);

}  // namespace atshost
