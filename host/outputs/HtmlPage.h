// A page of one run that any current browser opens from disk, with its data, script and style
// inside the file and no request to anywhere: a timeline to zoom and pan down to single frames,
// lanes for the speed, the handles, the host's calls, every slot the plug-in changed and the
// expectations, and a cab view of the frame under the cursor.
//
// It stores changes, not frames: each slot and handle as its change points, the clock as runs of
// one step, and the speed as its change points beside min/max buckets of 64, 512, ... frames,
// which the page draws from when a pixel covers many frames. Each of these series moves to a
// scratch file beside the page block by block as the run plays, and the page is put together from
// there at the end, so a long drive costs disk, not memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/hosts/HostProfile.h"
#include "host/run/FrameView.h"
#include "host/run/RunObserver.h"
#include "host/scenario/Scenario.h"

namespace atshost {

class HtmlRecorder final : public RunObserver {
  public:
    // The page takes the scenario's file name as its title and its slot names as lane names.
    // It shows what the host did with each sound command: the chosen host's, or with none (null)
    // the default host's, which the run then plays by, and which the page names. Check ok(): the
    // scratch file beside path may not be made.
    HtmlRecorder(const Scenario& scenario, bool markUnwritten, const HostProfile* host,
                 const std::string& path);
    ~HtmlRecorder() override;
    bool ok() const;
    const std::string& error() const;

    void Frame(const FrameView& frame) override;
    // Each call as the page's script reads it: the frame before it, its words, its line and its
    // arguments.
    void Call(const HostCall& call) override;
    void Checked(const Statement& statement, const Expectation& expectation,
                 const std::string& failure) override;

    // Writes the page to path, whole or not at all; once, at the run's end.
    bool Write(std::string& error) override;

  private:
    struct Data;
    std::string path_;
    std::unique_ptr<Data> data_;
};

}  // namespace atshost
