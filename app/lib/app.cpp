// The launcher core (controller, pipeline, game start) grows here.
namespace app {}
