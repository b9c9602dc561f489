/*
 * Turns the text of a `let` into operand bytes and decoded operands back into text. Going in,
 * Parser splits the text into tokens, builds one Node tree for the destination and one for the
 * value by recursive descent, and only then walks both to write prefix codes, so a failed parse
 * leaves the caller's bytes untouched. Coming out, Infix walks the decoder's node array from a
 * root index. Both directions share kOperators and the same operand swap for subtract, divide and
 * remainder; changing the swap on one side only would make the written source compile to other
 * bytes.
 */
#include "expression_compiler.h"

#include <cctype>
#include <memory>

#include "scenario/expression_codes.h"

namespace lumo::scc {

namespace {

namespace codes = expressions;

// `number` holds the unsigned value up to 0xFFFFFFFF, hence 64 bits; the wrap to signed 32 bits
// waits for Primary, which knows whether a minus came before. `column` counts from the start of
// the expression text, not of the source line.
struct Token {
  enum Kind { End, Number, Name, Symbol } kind = End;
  std::string text;
  std::int64_t number = 0;
  int column = 0;
};

// `value` is the number of a Literal or the slot of a Local. `children` holds two nodes in source
// order for Binary and one for Not, Negate, Int, Flag and Random. Primary relies on the default
// kind being Literal when it makes a number by setting only `value`.
struct Node {
  enum Kind { Literal, Binary, Not, Negate, Result, Int, Flag, Local, Random } kind = Literal;
  std::uint8_t code = 0;  // of a binary operator
  std::int64_t value = 0;
  std::vector<std::unique_ptr<Node>> children;
};

struct BinaryOperator {
  std::string_view symbol;
  std::uint8_t code;
  int level;  // 1 loosest
};
// Tokens are compared by their whole text, so "<" standing before "<=" does no harm. A level above
// kTightestLevel would never be tried by Expression.
constexpr BinaryOperator kOperators[] = {
    {"|", codes::kOr, 1},         {"^", codes::kXor, 2},       {"&", codes::kAnd, 3},
    {"==", codes::kEqual, 4},     {"!=", codes::kNotEqual, 4}, {"<", codes::kLess, 5},
    {"<=", codes::kLessEqual, 5}, {">", codes::kGreater, 5},   {">=", codes::kGreaterEqual, 5},
    {"+", codes::kAdd, 6},        {"-", codes::kSubtract, 6},  {"*", codes::kMultiply, 7},
    {"/", codes::kDivide, 7},     {"%", codes::kRemainder, 7},
};
constexpr int kTightestLevel = 7;

class Parser {
 public:
  Parser(std::string_view text, SourcePos start, TextError* error) : text_(text), start_(start), error_(error) {}

  // The source names the destination first but the bytes want the value first, so both trees are
  // complete before Emit runs: `result = 5` gives kLiteral, 05 00 00 00, kResult. The token list
  // is not cleared, so a Parser serves for one call.
  bool Let(std::vector<std::uint8_t>* bytes) {
    if (!Tokenise()) return false;
    std::unique_ptr<Node> destination = Destination();
    if (!destination) return false;
    if (!Expect("=")) return false;
    std::unique_ptr<Node> value = Expression(1);
    if (!value) return false;
    // Catches leftovers after a complete expression: `result = 1 2` stops at the 2.
    if (Peek().kind != Token::End) return Fail(Peek().column, "unexpected '" + Peek().text + "'");
    Emit(*value, bytes);
    Emit(*destination, bytes);
    return true;
  }

 private:
  // Returns false so that callers can return the call itself. `error_` is written without a null
  // check, so the caller must supply one.
  bool Fail(int column, std::string message) {
    error_->pos = {start_.line, start_.column + column};
    error_->message = std::move(message);
    return false;
  }
  std::nullptr_t FailNode(int column, std::string message) {
    Fail(column, std::move(message));
    return nullptr;
  }

  // On success the list ends with an End token, which lets Peek work without a bounds check even
  // for empty text.
  bool Tokenise() {
    std::size_t at = 0;
    while (true) {
      while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t')) ++at;
      Token token;
      token.column = static_cast<int>(at);
      if (at >= text_.size()) {
        tokens_.push_back(token);
        return true;
      }
      const unsigned char c = static_cast<unsigned char>(text_[at]);
      if (std::isdigit(c)) {
        std::size_t end = at;
        // The scan below takes hex digits for decimal numbers too, so `12ab` is reported as one
        // malformed number instead of splitting into 12 and a name.
        const bool hex = text_.substr(at, 2) == "0x" || text_.substr(at, 2) == "0X";
        if (hex) end += 2;
        while (end < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[end]))) ++end;
        token.kind = Token::Number;
        token.text = std::string(text_.substr(at, end - at));
        const std::string digits = hex ? token.text.substr(2) : token.text;
        // Ten digits are enough for 4294967295 and keep stoll from overflowing, as even ten hex
        // digits fit 64 bits. Leading zeros count towards the ten.
        if (digits.empty() || digits.size() > 10 ||
            (!hex && digits.find_first_not_of("0123456789") != std::string::npos)) {
          return Fail(token.column, "malformed number " + token.text);
        }
        token.number = std::stoll(digits, nullptr, hex ? 16 : 10);
        if (token.number > 0xFFFFFFFFll) return Fail(token.column, token.text + " does not fit 32 bits");
        at = end;
      } else if (std::isalpha(c) || c == '_') {
        std::size_t end = at;
        while (end < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[end])) || text_[end] == '_')) ++end;
        token.kind = Token::Name;
        token.text = std::string(text_.substr(at, end - at));
        at = end;
      } else {
        static constexpr std::string_view kTwo[] = {"==", "!=", "<=", ">="};
        token.kind = Token::Symbol;
        token.text = std::string(1, static_cast<char>(c));
        // A two-character symbol replaces the single one, and the advance by the text's length
        // below then consumes both characters.
        for (std::string_view two : kTwo) {
          if (text_.substr(at, 2) == two) token.text = std::string(two);
        }
        if (std::string_view("|^&=!<>+-*/%()[]").find(static_cast<char>(c)) == std::string_view::npos) {
          return Fail(token.column, "unexpected character in an expression");
        }
        at += token.text.size();
      }
      tokens_.push_back(token);
    }
  }

  const Token& Peek() const { return tokens_[next_]; }
  // Stays on the End token once it is reached, so taking too many tokens cannot run off the list.
  Token Take() {
    Token token = tokens_[next_];
    if (next_ + 1 < tokens_.size()) ++next_;
    return token;
  }
  bool IsSymbol(std::string_view symbol) const { return Peek().kind == Token::Symbol && Peek().text == symbol; }
  bool Expect(std::string_view symbol) {
    if (!IsSymbol(symbol)) {
      return Fail(Peek().column,
                  "expected '" + std::string(symbol) + "'" +
                      (Peek().kind == Token::End ? std::string(" at the end") : ", not '" + Peek().text + "'"));
    }
    Take();
    return true;
  }

  // ints[E], flag[E] (a constant index must be in range), local[K].
  std::unique_ptr<Node> Variable(const Token& name) {
    auto node = std::make_unique<Node>();
    if (name.text == "result") {
      node->kind = Node::Result;
      return node;
    }
    const bool local = name.text == "local";
    if (name.text != "ints" && name.text != "flag" && !local)
      return FailNode(name.column, "unknown variable " + name.text);
    if (!Expect("[")) return nullptr;
    const Token indexToken = Peek();
    if (local) {
      // The slot is written as one plain byte, not as an expression, so it must be a number in the
      // source. `local[1 + 1]` passes here with 1 and then fails at the missing "]".
      if (indexToken.kind != Token::Number || indexToken.number >= codes::kLocalCount) {
        return FailNode(indexToken.column, "local takes a number 0..33");
      }
      Take();
      node->kind = Node::Local;
      node->value = indexToken.number;
    } else {
      std::unique_ptr<Node> index = Expression(1);
      if (!index) return nullptr;
      const std::int64_t count = name.text == "ints" ? codes::kIntCount : codes::kFlagCount;
      // Only a Literal has a value to test at this point. `ints[-1]` and a parenthesised number
      // are Literals too, but `ints[2 + 3]` remains a Binary node because constants are not
      // folded.
      if (index->kind == Node::Literal && (index->value < 0 || index->value >= count)) {
        return FailNode(indexToken.column, name.text + " index " + std::to_string(index->value) + " outside 0.." +
                                               std::to_string(count - 1));
      }
      node->kind = name.text == "ints" ? Node::Int : Node::Flag;
      node->children.push_back(std::move(index));
    }
    if (!Expect("]")) return nullptr;
    return node;
  }

  std::unique_ptr<Node> Destination() {
    const Token name = Take();
    if (name.kind != Token::Name)
      return FailNode(name.column, "let needs a destination: result, ints[..], flag[..] or local[..]");
    // Sharing Variable with Primary gives destinations the same index rules as reads, and refuses
    // `rand` as an unknown variable.
    return Variable(name);
  }

  std::unique_ptr<Node> Primary() {
    const Token token = Take();
    if (token.kind == Token::Number) {
      auto node = std::make_unique<Node>();
      // Values above 2147483647 wrap to the negative number with the same four bytes: 4294967295
      // becomes -1.
      node->value = static_cast<std::int32_t>(static_cast<std::uint32_t>(token.number));
      return node;
    }
    if (token.kind == Token::Name) {
      if (token.text == "rand") {
        if (!Expect("(")) return nullptr;
        auto node = std::make_unique<Node>();
        node->kind = Node::Random;
        std::unique_ptr<Node> operand = Expression(1);
        if (!operand) return nullptr;
        node->children.push_back(std::move(operand));
        if (!Expect(")")) return nullptr;
        return node;
      }
      return Variable(token);
    }
    if (token.kind == Token::Symbol && token.text == "(") {
      std::unique_ptr<Node> inner = Expression(1);
      // Parentheses leave no node of their own; they show only in the shape of the tree.
      if (!inner || !Expect(")")) return nullptr;
      return inner;
    }
    if (token.kind == Token::Symbol && (token.text == "!" || token.text == "-")) {
      // Folds minus and number into one literal, with 0x80000000 as the limit because -2147483648
      // is the lowest 32-bit value. Infix prints negative literals as `-5`, so without this step
      // they would compile back to a subtraction.
      if (token.text == "-" && Peek().kind == Token::Number) {
        const Token number = Take();
        if (number.number > 0x80000000ll) return FailNode(number.column, "-" + number.text + " does not fit 32 bits");
        auto node = std::make_unique<Node>();
        node->value = static_cast<std::int32_t>(static_cast<std::uint32_t>(-number.number));
        return node;
      }
      // The operand is a Primary, so unary operators bind tighter than the binary ones: `-result *
      // 2` is (-result) * 2.
      std::unique_ptr<Node> operand = Primary();
      if (!operand) return nullptr;
      auto node = std::make_unique<Node>();
      node->kind = token.text == "!" ? Node::Not : Node::Negate;
      node->children.push_back(std::move(operand));
      return node;
    }
    return FailNode(token.column,
                    token.kind == Token::End ? "an expression is missing" : "unexpected '" + token.text + "'");
  }

  // Each level parses its operands one level tighter and loops over its own operators, which makes
  // them group to the left. `10 - 4 - 3` becomes (10 - 4) - 3, and Emit writes it as kSubtract, 3,
  // kSubtract, 4, 10. A null `left` ends the loop and passes the failure up.
  std::unique_ptr<Node> Expression(int level) {
    if (level > kTightestLevel) return Primary();
    std::unique_ptr<Node> left = Expression(level + 1);
    while (left) {
      const BinaryOperator* op = nullptr;
      for (const BinaryOperator& candidate : kOperators) {
        if (candidate.level == level && IsSymbol(candidate.symbol)) op = &candidate;
      }
      if (op == nullptr) break;
      Take();
      std::unique_ptr<Node> right = Expression(level + 1);
      if (!right) return nullptr;
      auto node = std::make_unique<Node>();
      node->kind = Node::Binary;
      node->code = op->code;
      node->children.push_back(std::move(left));
      node->children.push_back(std::move(right));
      left = std::move(node);
    }
    return left;
  }

  // The four bytes go out lowest first: -2 becomes FE FF FF FF after the code.
  static void Literal(std::int64_t value, std::vector<std::uint8_t>* bytes) {
    bytes->push_back(codes::kLiteral);
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }

  static void Emit(const Node& node, std::vector<std::uint8_t>* bytes) {
    switch (node.kind) {
      case Node::Literal: Literal(node.value, bytes); break;
      case Node::Binary: {
        // The table computes B - A, B / A and B % A: the right side goes first.
        const bool swapped =
            node.code == codes::kSubtract || node.code == codes::kDivide || node.code == codes::kRemainder;
        bytes->push_back(node.code);
        Emit(*node.children[swapped ? 1 : 0], bytes);
        Emit(*node.children[swapped ? 0 : 1], bytes);
        break;
      }
      case Node::Not:
        bytes->push_back(codes::kNot);
        Emit(*node.children[0], bytes);
        break;
      case Node::Negate:
        // Code for 0 - X, with X first as in the swapped binary case. It is decoded as `0 - X`,
        // which compiles to these same bytes.
        bytes->push_back(codes::kSubtract);
        Emit(*node.children[0], bytes);
        Literal(0, bytes);
        break;
      case Node::Result: bytes->push_back(codes::kResult); break;
      case Node::Random:
      case Node::Int:
      case Node::Flag:
        bytes->push_back(node.kind == Node::Random ? codes::kRandom
                         : node.kind == Node::Int  ? codes::kInt
                                                   : codes::kFlag);
        Emit(*node.children[0], bytes);
        break;
      case Node::Local:
        bytes->push_back(codes::kLocalVar);
        bytes->push_back(static_cast<std::uint8_t>(node.value));
        break;
    }
  }

  std::string_view text_;
  SourcePos start_;
  TextError* error_;
  std::vector<Token> tokens_;
  std::size_t next_ = 0;
};

// The tokeniser rejects "?", so source holding this fallback does not compile.
std::string_view OperatorSymbol(std::uint8_t code) {
  for (const BinaryOperator& op : kOperators) {
    if (op.code == code) return op.symbol;
  }
  return "?";
}

std::string Infix(const std::vector<script::ExpressionNode>& nodes, int index);

// Puts parentheses around a binary operand whatever its level, so the text keeps the tree's
// grouping without comparing precedence: (10 - 4) - 3 keeps its parentheses.
std::string Operand(const std::vector<script::ExpressionNode>& nodes, int index) {
  const bool binary = codes::ShapeOf(nodes[index].code) == codes::Shape::Binary;
  return binary ? "(" + Infix(nodes, index) + ")" : Infix(nodes, index);
}

std::string Infix(const std::vector<script::ExpressionNode>& nodes, int index) {
  const script::ExpressionNode& node = nodes[index];
  switch (node.code) {
    // Both literal codes print as a plain number, but the compiler writes only kLiteral, so a
    // kLiteralAlt does not get its own byte back from the source.
    case codes::kLiteral:
    case codes::kLiteralAlt: return std::to_string(node.value);
    case codes::kResult: return "result";
    case codes::kRandom: return "rand(" + Infix(nodes, node.children[0]) + ")";
    case codes::kInt: return "ints[" + Infix(nodes, node.children[0]) + "]";
    case codes::kFlag: return "flag[" + Infix(nodes, node.children[0]) + "]";
    case codes::kLocalVar: return "local[" + std::to_string(node.value) + "]";
    case codes::kNot: return "!" + Operand(nodes, node.children[0]);
    // Whatever reaches this case is read as having two children. They are swapped back into source
    // order, undoing what Emit does.
    default: {
      const bool swapped =
          node.code == codes::kSubtract || node.code == codes::kDivide || node.code == codes::kRemainder;
      const int left = node.children[swapped ? 1 : 0], right = node.children[swapped ? 0 : 1];
      return Operand(nodes, left) + " " + std::string(OperatorSymbol(node.code)) + " " + Operand(nodes, right);
    }
  }
}

}  // namespace

bool CompileLet(std::string_view text, SourcePos start, std::vector<std::uint8_t>* bytes, TextError* error) {
  return Parser(text, start, error).Let(bytes);
}

// The value comes first in the bytes, so its root is node 0; the destination's root has its own
// index.
std::string LetSource(const script::DecodedCommand& command) {
  return Infix(command.nodes, command.destination) + " = " + Infix(command.nodes, 0);
}

}  // namespace lumo::scc
