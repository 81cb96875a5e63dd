#pragma once

// The camera a zone's hit-test item selects, beside its Qt graphics geometry.
class WZGraphicsItem
{
public:
    virtual ~WZGraphicsItem() = default;
    int camera_id = -1;
};
