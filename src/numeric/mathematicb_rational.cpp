// (not yet implemented)
namespace polonaise {}
