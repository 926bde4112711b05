// SHA-256 (FIPS 180-4), for naming exactly which plug-in file a recording was made with.
// Hand-written because the DLL links no library; portable, so that the tests check it natively
// against known digests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace atsrec {

void Sha256(const std::uint8_t* data, std::size_t n, std::uint8_t digest[32]);

}  // namespace atsrec
