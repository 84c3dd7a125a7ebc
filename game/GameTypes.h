#pragma once
/// Registers every component type of the game with the engine's reflection table.
void RegisterGameTypes();
