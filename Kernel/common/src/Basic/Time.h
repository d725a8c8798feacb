#ifndef EBS_TIME_H
#define EBS_TIME_H

#include "Basic/ClassId.h"
#include "Basic/String.h"

class esm_InStream;
class esm_OutStream;

// A time stamp: seconds since the epoch, with a fraction. Its text form is
// local time to the millisecond with the daylight-saving flag:
// "Thu Jan  1 00:00:00.000 +0h 1970" and a line feed. Only times from 0 up
// to below 2^32 seconds have a text form.
class ebs_Time
{
public:
    // The current time.
    ebs_Time();
    explicit ebs_Time( double secondsA ) : timeE( secondsA ) {}
    ebs_Time( const ebs_Time& ) = default;
    ebs_Time& operator=( const ebs_Time& ) = default;
    virtual ~ebs_Time() = default;

    // The class descriptor of ebs_Time.
    virtual const ebs_ClassId& classId() const;

    double seconds() const { return timeE; }
    void seconds( double secondsA ) { timeE = secondsA; }

    // Sets the time to now (microsecond resolution).
    ebs_Time& now();

    // The text form above; for a time that has none, the text
    // "time expression '<seconds> seconds' cannot be converted to a date".
    ebs_String asString() const;

    // Parses the text form (the weekday is ignored). A month or daylight
    // indicator that does not parse, a text shorter than the form, or a date
    // outside the representable range raises ert_Error "could not parse ...".
    ebs_Time& time( const char* timeA );

    // Text: the text form, raising ert_Error for a time that has none;
    // binary: the double.
    void write( esm_OutStream& outA ) const;
    // Text: skips white space and comments and parses the rest of the line;
    // binary: the double.
    ebs_Time& read( esm_InStream& inA );

private:
    double timeE = 0.0;
};

#endif
