#pragma once
// How the engine paints the window's layers. WebKit's Skia paints on the GPU
// by default; on a machine whose only GL is Mesa's software rasterizer (no
// GPU render node, as in a virtual machine or under Xvfb) that path emulates
// the GPU on the processor and is several times slower than Skia's own
// processor painting: the window's first frame took 220-900 ms against
// 25-100 ms. Compositing stays on GL either way, so 3D transforms keep their
// depth (unlike turning hardware acceleration off, which flattens them).

namespace qb {

struct PaintingSetup {
  bool user_choice = false;         // the learner's environment already says
  bool software_gl_forced = false;  // LIBGL_ALWAYS_SOFTWARE
  bool render_node = false;         // a GPU render node this user may open
};

// True when the engine should paint on the processor.
bool paint_on_processor(const PaintingSetup& setup);

// Looks at this machine: the environment and /dev/dri/renderD*.
PaintingSetup this_machine_painting();

// Chooses processor painting for the whole process (and the engine's
// processes it starts) where it is the faster path. Call first in main,
// before any thread exists, since it sets an environment variable.
void choose_painting();

}  // namespace qb
