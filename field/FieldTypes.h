#pragma once
/// Registers the play field's component types (ball, fences, banking, stage groups, boxes, zones).
void RegisterFieldTypes();
