#include "host/win32/WorkFolder.h"

#include <windows.h>

#include <iterator>

#include "host/platform/WideText.h"

namespace atshost {

namespace {

// Removes the folder and what it holds; a link in it is removed, never followed.
void RemoveAll(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !link) {
                RemoveAll(path);
            } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                RemoveDirectoryW(path.c_str());
            } else {
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

WorkFolder::WorkFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(static_cast<DWORD>(std::size(temp)), temp);
    if (n == 0 || n >= std::size(temp)) return;
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring folder = std::wstring(temp, n) + L"atshost-work-" +
                                    std::to_wstring(GetCurrentProcessId()) + L"-" +
                                    std::to_wstring(++counter);
        if (CreateDirectoryW(folder.c_str(), nullptr)) {
            path_ = Utf8(folder);
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return;
    }
}

WorkFolder::~WorkFolder() {
    if (ok()) RemoveAll(Wide(path_));
}

FolderPicture Picture(const std::string& folder) {
    FolderPicture picture;
    picture.folder = folder;
    const std::wstring wide = Wide(folder.empty() ? std::string(".") : folder);
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((wide + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return picture;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        FolderPicture::File f;
        f.bytes = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        f.written = (static_cast<std::uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                    found.ftLastWriteTime.dwLowDateTime;
        f.folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        picture.files.emplace(Utf8(name), f);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return picture;
}

std::vector<std::string> Differences(const FolderPicture& before, const FolderPicture& after,
                                     const std::function<bool(const std::string&)>& skip) {
    std::vector<std::string> lines;
    auto kind = [](const FolderPicture::File& f) { return f.folder ? "folder " : ""; };
    for (const auto& [name, file] : after.files) {
        if (skip != nullptr && skip(name)) continue;
        const auto was = before.files.find(name);
        if (was == before.files.end()) {
            lines.push_back("created " + std::string(kind(file)) + name +
                            (file.folder ? "" : " (" + std::to_string(file.bytes) + " bytes)"));
        } else if (!file.folder &&
                   (was->second.bytes != file.bytes || was->second.written != file.written)) {
            lines.push_back("changed " + name + " (" + std::to_string(was->second.bytes) +
                            " bytes before, " + std::to_string(file.bytes) + " after)");
        }
    }
    for (const auto& [name, file] : before.files) {
        if ((skip == nullptr || !skip(name)) && after.files.count(name) == 0) {
            lines.push_back("removed " + std::string(kind(file)) + name);
        }
    }
    return lines;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace atshost
