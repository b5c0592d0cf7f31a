// placeholder
namespace brindlemoor {}
