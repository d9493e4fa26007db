#pragma once

// The engine's file name and its carrier's. Both lie in the program's folder
// on every platform; the carrier holds a copy of the engine that the program
// unpacks when the engine itself is missing.
inline constexpr char kEngineFileName[] = "libm9s.exe";
inline constexpr char kCarrierFileName[] = "plug.exe";
