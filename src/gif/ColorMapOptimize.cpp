// Sorting colour tables by use and dropping unused entries.
// Placeholder until the optimisation lands: every entry point raises.
#include "GIFImage.h"

namespace {
[[noreturn]] void NotBuilt() { throw GIFException(GIFMsg::NotBuilt); }
}  // namespace

bool TGIFColorMap::DoOptimize() { NotBuilt(); }
int TGIFGlobalColorMap::BuildHistogram(TColormapHistogram&) { NotBuilt(); }
void TGIFGlobalColorMap::MapImages(TColormapReverse&) { NotBuilt(); }
bool TGIFGlobalColorMap::Optimize() { NotBuilt(); }
int TGIFLocalColorMap::BuildHistogram(TColormapHistogram&) { NotBuilt(); }
void TGIFLocalColorMap::MapImages(TColormapReverse&) { NotBuilt(); }
bool TGIFLocalColorMap::Optimize() { NotBuilt(); }
