#pragma once
// Placeholder; replaced by the nesting state of the transformer.
namespace brindlemoor { struct NestingState {}; }
