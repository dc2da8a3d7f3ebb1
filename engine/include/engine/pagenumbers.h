// The leading pages of the document that carry no page number.
#pragma once

// The first pages of the page table whose kind (flags2 bits 0xE0) is the
// unnumbered one; nothing is composed to find them.
long LeadingUnnumberedPages();
