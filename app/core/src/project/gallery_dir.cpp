#include "project/gallery_dir.h"

#include <atomic>

namespace qb {
namespace {

std::atomic<const std::filesystem::path*> g_gallery_dir{nullptr};

}  // namespace

void set_gallery_dir(std::filesystem::path dir) {
  auto* fresh = new std::filesystem::path(std::move(dir));
  const std::filesystem::path* expected = nullptr;
  // The first value stays; it is read without a lock for the whole run and
  // so is never freed.
  if (!g_gallery_dir.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) delete fresh;
}

const std::filesystem::path* gallery_dir() { return g_gallery_dir.load(std::memory_order_acquire); }

}  // namespace qb
