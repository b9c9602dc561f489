// libFuzzer target: the expression evaluator on arbitrary bytes. Besides
// memory errors it checks that the replay's parse of an expression agrees
// with its evaluation: both consume the same bytes and both find the same
// expressions malformed, so a replay stays aligned with the game.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "scenario/expressions.h"
#include "scenario/scenario_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ScenarioScene* scene = new ScenarioScene;
  const std::uint8_t* end = data + size;

  ExpressionReader evaluated{data, end, scene};
  const std::int32_t value = EvaluateExpression(evaluated);
  if (!evaluated.malformed) StoreExpression(evaluated, value);

  ExpressionReader parsed{data, end, scene};
  if (SkipExpression(parsed, false)) SkipExpression(parsed, true);

  if (evaluated.malformed != parsed.malformed) std::abort();
  if (!evaluated.malformed && evaluated.p != parsed.p) std::abort();
  if (evaluated.depth != 0 || parsed.depth != 0) std::abort();
  return 0;
}
