#include "engine/debug/EmbeddedResources.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

// The files are pulled into read-only data by the assembler at build time.
// Their folder is found from the assets folder, which sits next to engine/.
#define SV_RESOURCE_DIR SOLVANE_ASSETS_DIR "/../engine/debug/resources/"

__asm__(
    ".section .rodata\n"
    ".balign 16\n"
    "sv_res_logo_begin:\n"
    ".incbin \"" SV_RESOURCE_DIR "SV.Logo.SolvaneEngineLogo1.raw\"\n"
    "sv_res_logo_end:\n"
    ".previous\n");

// The labels above, as the compiler sees them.
extern "C" const std::uint8_t sv_res_logo_begin[];
extern "C" const std::uint8_t sv_res_logo_end[];

namespace SV {

std::span<const std::uint8_t> EmbeddedResources::Find(std::string_view name) {
  if (name == "SV.Logo.SolvaneEngineLogo1.raw") return {sv_res_logo_begin, sv_res_logo_end};
  return {};
}

void EmbeddedResources::Release(std::span<const std::uint8_t> bytes) {
#if defined(__linux__)
  // Whole pages inside the resource only: the data around it stays resident.
  // The pages are a read-only mapping of the program file, so dropping them
  // loses nothing.
  const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  std::uintptr_t first = (std::uintptr_t(bytes.data()) + page - 1) / page * page;
  std::uintptr_t last = (std::uintptr_t(bytes.data()) + bytes.size()) / page * page;
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#else
  (void)bytes;
#endif
}

}  // namespace SV
