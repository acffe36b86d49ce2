#pragma once
// Opik's hook set: maple fan distances and the wind standing's diagonal and vertical motion.
namespace nextvesk::balance {

// Install time, before the first redirect: the diagonal speeds and the negated horizontal one.
extern float opik_diagonal_x;
extern float opik_negated_diagonal_x;
extern float opik_diagonal_y;

}  // namespace nextvesk::balance
