#ifndef TOLV_ENSEMBLE_DETECTOR_H
#define TOLV_ENSEMBLE_DETECTOR_H

#include <string>
#include <vector>

#include "v_QKSDK/Types.h"

class vtk_GeneralModule;

// The face-tracking entry point of a camera pipeline: create one, point it
// at a model file that holds a tracker module, hand in the face rectangles
// of the camera's hardware face detector when there are any, and pass grey
// frames one by one to TrackFace. It runs the module on every second frame
// index, keeps its own list of tracked faces keyed by the module's track ids
// and publishes those with a positive first confidence that it has seen on
// at least three consecutive processed frames.
//
// Errors leave it as vtk_Error (v_QKSDK/Error.h). Threads: SetHwResult may
// be called from another thread while TrackFace runs; no other operation
// may overlap with TrackFace. The count of processed frames, by which a
// track's age is measured, is one for the whole process: two detectors in
// one process both advance it.

// A tracked face as the detector keeps it.
struct Track
{
    // The module's track id.
    int32 id;
    // The bounding box in image pixels.
    float xMin, yMin, xMax, yMax;
    // The process-wide frame count when the module last reported the track,
    // and when it was added.
    int32 lastSeen;
    int32 firstSeen;
    // The confidence reported when the track was added (never updated).
    float confidence;
};

// A published face as GetTrack hands it out: the box corners truncated
// toward zero, the track id and the confidence times 1000 truncated toward
// zero; each saturated at the int32 limits, NaN as 0.
struct TrackResult
{
    int32 xMin, yMin, xMax, yMax;
    int32 id;
    int32 confidence;
};

class VTK_EXPORT EnsembleDetector
{
public:
    // A new detector: no module, sensitivity 100, frame index 0, no tracks,
    // no hardware rectangles. The caller deletes it.
    static EnsembleDetector* CreateEnsembleDetector();

    // Init( "/vendor/media/ensemble_fd_model.emd" ).
    virtual void Init() = 0;
    // Replaces the module object by a new one and loads the model file into
    // it, then configures it, each command only when the module accepts it:
    // "set range" 20 to 4000, "set conf thresh" sensitivity / 1000 (when it
    // accepts "set sensitivity"), "set roll" 45, "set quality" 0.5, "set
    // smoothness" 0.2. A file that cannot be opened or read leaves the new
    // module object empty (a file that opens but cannot be read is reported
    // as a warning), and TrackFace then raises "module is not loaded". Data
    // that is not a module raise the module's read errors.
    virtual void Init( const std::string& pathA ) = 0;
    // The module object (null before Init); owned by the detector.
    virtual vtk_GeneralModule* GetModule() = 0;
    // The faces published by the last processed frame.
    virtual const std::vector< Track >& GetTracks() = 0;
    virtual int32 NumTracks() = 0;
    // Fills resultA from published face indexA and returns 0; an index
    // outside [0, NumTracks()) or a null record returns -1 and writes
    // nothing.
    virtual int32 GetTrack( int32 indexA, TrackResult* resultA ) = 0;
    // Empties the published list (the tracks stay).
    virtual void ClearTracks() = 0;
    // Stores the hardware face rectangles for the next processed frames:
    // blockA[ 0 ] is their number n, blockA[ 1 ] to blockA[ 8n ] eight values
    // each (xMin, yMin, xMax, yMax, roll in degrees, three unused) in a 640 x
    // 480 frame. At most 99 rectangles are taken; n <= 0 stores none; a null
    // block keeps the stored ones. Safe while TrackFace runs on another
    // thread.
    virtual void SetHwResult( const int32* blockA ) = 0;
    // The sensitivity; the module gets sensitivity / 1000 as its confidence
    // threshold on every processed frame.
    virtual int32 GetSensitivity() = 0;
    virtual void SetSensitivity( int32 sensitivityA ) = 0;
    // The caller's frame number: TrackFace works only when it is even.
    virtual void SetFrameIndex( int32 frameIndexA ) = 0;
    // Processes one grey frame of widthA x heightA bytes (rows without gaps)
    // when the frame index is even and there is a module object; otherwise
    // it changes nothing. A processed frame sends the hardware rectangles
    // and the image to the module, updates the tracks by id (at most 100;
    // a track the module does not report is dropped, and a track the module
    // has lost is not counted as reported) and publishes, in order of first
    // appearance, those whose first confidence was above 0 and which were
    // added at least two processed frames before. A null image or a size
    // <= 0 raises vtk_Error "void EnsembleDetector::TrackFace( unsigned char*
    // imageA, int32 widthA, int32 heightA ):\nno image" or "...:\ninvalid
    // image size <w> x <h>"; module errors pass as vtk_Error.
    virtual void TrackFace( unsigned char* imageA, int32 widthA, int32 heightA ) = 0;

    // Deletes the module object, then everything else.
    virtual ~EnsembleDetector() = 0;

protected:
    EnsembleDetector();
    EnsembleDetector( const EnsembleDetector& ) = delete;
    EnsembleDetector& operator=( const EnsembleDetector& ) = delete;
};

// A debugging aid: writes heightA rows of widthA bytes, row r starting at
// dataA + r x strideA, as a binary PGM file (header "P5\n#\n<w> <h>\n255\n").
// When the file cannot be opened it prints "ERROR: could not open file
// '<path>' for writing\n" to standard output, when a row is written short
// "ERROR: writing file <path>; incomplete write\n", and for a null path or
// data or a negative size "ERROR: invalid image for file '<path>'\n"; it
// then returns false (and leaves the process running). True when the file
// was written. A negative stride walks up from dataA.
VTK_EXPORT bool writePgm( const char* pathA, void* dataA, int32 widthA, int32 heightA, int32 strideA );

#endif
