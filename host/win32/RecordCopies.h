// The copies of the records a 64-bit host passes by address (Elapse's vehicle state,
// SetVehicleSpec's spec, SetBeaconData's beacon), where the callee may write past them into its
// caller's stack (a plug-in built with a larger record, say). Each copy lies between canary bytes,
// 64 before it and 4096 after, kept apart from the caller's own stack, so that such a write
// corrupts nothing of the host's and is seen afterwards, with its byte offset from the record's
// start. The 32-bit convention passes the records by value among the arguments, past which the
// probe's own canaries lie (CallProbe.S).
#pragma once

#include <cstddef>
#include <string>

namespace atshost {

enum class RecordCopy { kVehicle, kOther };

// Where a copy of size bytes of from goes for a call (16-byte aligned, the canaries around it
// intact); the copy is made.
void* CopyRecord(RecordCopy which, const void* from, std::size_t size);

// The copy of the vehicle's state that a frame's call uses as it is, without the canaries'
// being made good (a run verifies them now and then).
void* VehicleCopy();

// Whether the canaries around a copy of size bytes are as they were; when not, offset is the
// first byte written, from the record's start (negative before it), and the canaries are made
// good again.
bool RecordIntact(RecordCopy which, std::size_t size, long& offset);

// "its 40-byte vehicle-state record", for a message.
std::string RecordName(RecordCopy which, std::size_t size);

}  // namespace atshost
