// atshost run --train FOLDER: what a scenario takes from a train folder, read as the simulator
// reads it (host/train/): the vehicle spec train.dat gives the plug-in, sent after every load of a
// scenario that has no vehicle statement of its own; the slot names, from the panel elements'
// sections and the sound files, for the slots the scenario does not name; and the DLL the train
// names, for a run that names none.
#pragma once

#include <string>
#include <vector>

#include "host/hosts/HostProfile.h"
#include "host/scenario/Scenario.h"

namespace atshost {

struct TrainForRun {
    std::string folder;
    Scenario defaults;     // its name statements and vehicle statement, for TakeDefaults
    std::string specText;  // "BrakeNotches 8, PowerNotches 5, ..." or why there is none
    std::string specFrom;  // "train.dat"; empty when there is none
    int panelNames = 0, soundNames = 0;
    std::string plugin;      // the DLL on disk for this program's machine, if the train names one
    std::string pluginFrom;  // "ats.cfg:1", "vehicle.txt:5 (Ats32)"
    std::vector<std::string> filesRead;  // on disk, which no output may replace
};

// Reads folder as the host of profile reads it (openBVE where no profile matches a train host),
// preferring the DLL of machine (a PE machine number) where the train names one per machine.
// False with the reason when the folder cannot be read.
bool ReadTrainForRun(const std::string& folder, const HostProfile* profile, unsigned machine,
                     TrainForRun& train, std::string& error);

// Gives scenario what it leaves open of the train (TakeDefaults); returns the line for its
// summary that says what came from the train and what the scenario's own lines gave, or false
// with the reason in error.
bool TakeTrain(Scenario& scenario, const TrainForRun& train, std::string& summary,
               std::string& error);

}  // namespace atshost
