// The vehicle: train.dat there and read, the values the vehicle spec comes from taken as
// written, and the rules that change the vehicle spec without a word (a hold brake with the
// automatic air brake, a trailer of mass 0).
#include "host/commands/check-train/Checks.h"

namespace atshost::checktrain {

// Takes each train through three stages: is train.dat there, is its header one openBVE reads, and
// what became of its values. A failure in either of the first two ends that train's checks, as
// there are no values to judge.
void CheckVehicle(CheckRun& run) {
    if (run.train.bve4.empty()) {
        run.findings.NotApplicable("vehicle",
                                   "no train.dat: a BVE 5/6 train's parameters are "
                                   "not read");
        return;
    }
    for (const train::Bve4Train& b : run.train.bve4) {
        // An empty name stands for a file that was not found, so the finding names train.dat
        // itself.
        if (b.trainDatShown.empty()) {
            run.findings.Add("train-dat-missing", "train.dat", 0,
                             "there is no train.dat, without which " + HostTitle(*b.host) +
                                 " loads no train from this folder",
                             "Add the train's train.dat.");
            continue;
        }
        const std::string& file = b.trainDatShown;
        if (b.trainDat.header == train::TrainDatHeader::kUnsupported) {
            run.findings.Add(
                "train-dat-header", file, b.trainDat.headerLine,
                Quoted(b.trainDat.headerText) +
                    " is no train.dat format line openBVE reads, so it refuses the file",
                "Start train.dat with its format line, such as BVE2000000 or "
                "OPENBVE.");
            continue;
        }
        for (const train::SpecNote& n : b.spec.notes) {
            const std::string seen =
                n.line == 0 ? n.what + " is not set" : n.what + " is " + Quoted(n.written);
            Finding& f = run.findings.Add("train-dat-value", file, n.line,
                                          seen + "; the host takes " + n.used,
                                          "Write the value the train has, as a plain number.");
            f.fields = {{"value", n.what}, {"written", n.written}};
        }
        // The finding points at the hold brake's line, as that is the setting without effect.
        if (b.spec.holdBrakeIgnored) {
            run.findings.Add("hold-brake-ignored", file, b.spec.holdBrakeLine,
                             "a hold brake is fitted, but with the automatic air brake (BrakeType "
                             "2) openBVE ignores it: the plug-in gets AtsNotch 1",
                             "Set HoldBrake to 0, or choose another brake type.");
        }
        if (b.spec.trailerDropped) {
            run.findings.Add("cars-trailer-dropped", file, b.spec.trailerLine,
                             "one trailer car of mass 0: openBVE (with its option for BVE "
                             "compatibility on) drops it, and the plug-in gets Cars " +
                                 std::to_string(b.spec.spec.cars) + " rather than " +
                                 std::to_string(b.spec.spec.cars + 1),
                             "Write 0 trailer cars if the train has none.");
        }
    }
}

}  // namespace atshost::checktrain
