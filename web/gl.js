// The page's drawing, in WebGL 2, of the picture the session lays out (studio/frame_picture.hpp),
// with its clip matrix, depth-tested, on the background colour of every view. First the ground and
// the sphere when the lab turned them on (picture/obstacle_mesh.hpp): their triangles smoothly
// shaded between the colours the session lit them with, pushed back a little in depth so that the
// ground's lines and a cloth lying on either show over them, then the ground's lines; they go to
// the graphics card only when the session laid them out again. Then the cloth. Filled cells share
// their corners: the positions and a colour per particle go to the graphics card every frame, the
// triangles' indices only when the session made them again. The triangles are drawn flat, each in
// the colour of its last vertex, which is the particle that carries its cell's colour. Outlines
// are the cells' edges, each as a line of its own, one pixel wide. While the session compares two
// cloths, the second's lines come last, over the first cloth whatever lies in front (its colour is
// in the lines). A picture of many primitives is drawn over several frames where the card is slow,
// so that it never holds the page up for long (see CardPace).

// The cloth's cells take one colour each (flat); the obstacles' colours are blended across their
// triangles (smooth).
const vertexShader = (shading) => `#version 300 es
  layout(location = 0) in vec3 position;
  layout(location = 1) in vec3 colour;
  uniform mat4 clip;
  ${shading} out vec3 shownColour;
  void main() {
    shownColour = colour;
    gl_Position = clip * vec4(position, 1.0);
  }`;

const fragmentShader = (shading) => `#version 300 es
  precision mediump float;
  ${shading} in vec3 shownColour;
  out vec4 pixel;
  void main() { pixel = vec4(shownColour, 1.0); }`;

// A picture of at most this many primitives (triangles or lines: a grid of 300 x 300 filled) is
// drawn in the frame it is handed over; a larger one in shares, the first and the least of
// firstShare.
const wholePicture = 1 << 18;
const firstShare = 1 << 16;
const mostShare = 1 << 26;

// How much of a large picture the graphics card draws in a frame without holding the page up. A
// card that draws in software (in a browser without a graphics card, which reads each frame back
// before it shows it, and the page waits for that) takes a share of the picture a frame, drawn
// aside and shown whole once the card is done with it. A fence after each share tells at the next
// frame whether the card kept up: then it gets twice as much, otherwise nothing until it has, and
// half as much after. A quick card soon draws the whole picture in a frame.
class CardPace {
  constructor(gl) {
    this.gl = gl;
    this.share = firstShare;
    this.fence = null;
    this.behind = false;  // the card was found still busy with the last share
  }

  // Whether the card is done with the last share.
  ready() {
    const gl = this.gl;
    if (!this.fence) return true;
    if (gl.getSyncParameter(this.fence, gl.SYNC_STATUS) !== gl.SIGNALED) {
      this.behind = true;
      return false;
    }
    gl.deleteSync(this.fence);
    this.fence = null;
    this.share = this.behind ? Math.max(firstShare, this.share / 2) : Math.min(mostShare, this.share * 2);
    this.behind = false;
    return true;
  }

  // A share went to the card.
  drew() {
    const gl = this.gl;
    this.fence = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
    gl.flush();
  }
}

const positionAttribute = 0;
const colourAttribute = 1;
const floatBytes = 4;
const indexBytes = 4;
const floatsPerLineVertex = 6;  // x, y, z, red, green, blue

function compile(gl, type, source) {
  const shader = gl.createShader(type);
  gl.shaderSource(shader, source);
  gl.compileShader(shader);
  if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
  return shader;
}

// A program of the two shaders with this shading ('flat' or 'smooth'), and where its clip matrix goes.
function link(gl, shading) {
  const program = gl.createProgram();
  gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, vertexShader(shading)));
  gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, fragmentShader(shading)));
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
  return { program, clip: gl.getUniformLocation(program, 'clip') };
}

export class ClothGl {
  // background: { red, green, blue } from 0 to 1.
  constructor(canvas, background) {
    // Opaque, no multisampling, and the picture kept after it is shown, so it can be read back.
    const gl = canvas.getContext('webgl2', {
      alpha: false, antialias: false, depth: true, preserveDrawingBuffer: true,
    });
    if (!gl) throw new Error('this browser has no WebGL 2');
    this.gl = gl;
    this.background = background;
    this.flat = link(gl, 'flat');
    this.smooth = link(gl, 'smooth');
    gl.enable(gl.DEPTH_TEST);
    gl.polygonOffset(1, 1);

    // The obstacles: their triangles' positions and colours in buffers of their own, with their
    // indices, and the ground's lines, each vertex with its colour. The card holds the session's
    // generation 0 of them from the start: nothing.
    [this.obstacleSurfaces, this.obstaclePositions, this.obstacleColours, this.obstacleTriangles] =
      this.indexedArray();
    [this.obstacleLines, this.obstacleLineVertices] = this.lineArray();
    this.obstacles = { generation: 0, indices: 0, lineVertices: 0 };

    // Filled: positions and colours in buffers of their own, a particle after the other, and the
    // triangles' indices.
    [this.filled, this.positions, this.colours, this.triangles] = this.indexedArray();
    this.triangleIndices = 0;
    this.trianglesGeneration = null;  // of the indices the card holds
    this.pending = null;  // the picture being drawn: { outlines, clip, primitives, drawn }
    this.pace = new CardPace(gl);
    this.framebuffer = null;  // where a picture drawn over several frames is drawn

    // Outlines, and the second cloth's lines: each vertex with its colour.
    [this.outlines, this.lines] = this.lineArray();
    [this.secondOutlines, this.secondLines] = this.lineArray();
    this.secondLineCount = 0;
    gl.bindVertexArray(null);
  }

  // A vertex array of triangles: positions and colours in buffers of their own, and the buffer of
  // their indices; the array and the three buffers.
  indexedArray() {
    const gl = this.gl;
    const array = gl.createVertexArray();
    gl.bindVertexArray(array);
    const positions = this.attributeBuffer(positionAttribute, 0, 0);
    const colours = this.attributeBuffer(colourAttribute, 0, 0);
    const indices = gl.createBuffer();
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, indices);
    return [array, positions, colours, indices];
  }

  // A vertex array of lines, each vertex as x, y, z and its colour, and its buffer.
  lineArray() {
    const gl = this.gl;
    const array = gl.createVertexArray();
    gl.bindVertexArray(array);
    const stride = floatsPerLineVertex * floatBytes;
    const buffer = this.attributeBuffer(positionAttribute, stride, 0);
    gl.vertexAttribPointer(colourAttribute, 3, gl.FLOAT, false, stride, 3 * floatBytes);
    gl.enableVertexAttribArray(colourAttribute);
    return [array, buffer];
  }

  // A buffer bound to ARRAY_BUFFER, read by the attribute as three floats a vertex.
  attributeBuffer(attribute, stride, offset) {
    const gl = this.gl;
    const buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.vertexAttribPointer(attribute, 3, gl.FLOAT, false, stride, offset);
    gl.enableVertexAttribArray(attribute);
    return buffer;
  }

  // Hands a picture over (what Session.picture gives, before the session is called again: its arrays
  // view the session's memory): its positions and colours, or its lines, and the second cloth's
  // lines go to the graphics card now, its triangles when the session made them again. work() draws
  // it.
  draw(picture) {
    const gl = this.gl;
    const obstacles = picture.obstacles;
    if (obstacles.generation !== this.obstacles.generation) {
      gl.bindVertexArray(this.obstacleSurfaces);
      gl.bindBuffer(gl.ARRAY_BUFFER, this.obstaclePositions);
      gl.bufferData(gl.ARRAY_BUFFER, obstacles.positions, gl.STATIC_DRAW);
      gl.bindBuffer(gl.ARRAY_BUFFER, this.obstacleColours);
      gl.bufferData(gl.ARRAY_BUFFER, obstacles.colours, gl.STATIC_DRAW);
      gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, obstacles.triangles, gl.STATIC_DRAW);
      gl.bindVertexArray(this.obstacleLines);
      gl.bindBuffer(gl.ARRAY_BUFFER, this.obstacleLineVertices);
      gl.bufferData(gl.ARRAY_BUFFER, obstacles.lines, gl.STATIC_DRAW);
      this.obstacles = {
        generation: obstacles.generation,
        indices: obstacles.triangles.length,
        lineVertices: obstacles.lines.length / floatsPerLineVertex,
      };
    }
    this.secondLineCount = picture.secondLines.length / floatsPerLineVertex;
    if (this.secondLineCount > 0) {
      gl.bindVertexArray(this.secondOutlines);
      gl.bindBuffer(gl.ARRAY_BUFFER, this.secondLines);
      gl.bufferData(gl.ARRAY_BUFFER, picture.secondLines, gl.DYNAMIC_DRAW);
    }
    let primitives;
    if (picture.outlines) {
      gl.bindVertexArray(this.outlines);
      gl.bindBuffer(gl.ARRAY_BUFFER, this.lines);
      gl.bufferData(gl.ARRAY_BUFFER, picture.lines, gl.DYNAMIC_DRAW);
      primitives = picture.lines.length / floatsPerLineVertex / 2;
    } else {
      gl.bindVertexArray(this.filled);
      gl.bindBuffer(gl.ARRAY_BUFFER, this.positions);
      gl.bufferData(gl.ARRAY_BUFFER, picture.positions, gl.DYNAMIC_DRAW);
      gl.bindBuffer(gl.ARRAY_BUFFER, this.colours);
      gl.bufferData(gl.ARRAY_BUFFER, picture.colours, gl.DYNAMIC_DRAW);
      if (picture.trianglesGeneration !== this.trianglesGeneration) {
        gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, picture.triangles, gl.STATIC_DRAW);
        this.triangleIndices = picture.triangles.length;
        this.trianglesGeneration = picture.trianglesGeneration;
      }
      primitives = this.triangleIndices / 3;
    }
    gl.bindVertexArray(null);
    this.pending = { outlines: picture.outlines, clip: Float32Array.from(picture.clip), primitives, drawn: 0 };
  }

  // Whether a picture handed over is not all drawn yet: the next waits for it.
  get drawing() {
    return this.pending !== null;
  }

  // Draws as much of the picture handed over as this frame takes; true once it is all drawn, to be
  // on screen after this frame. A small picture is drawn at once; a large one in shares aside,
  // then shown whole (see CardPace).
  work() {
    const picture = this.pending;
    if (!picture) return false;
    const gl = this.gl;
    if (picture.primitives <= wholePicture) {
      this.drawShare(picture, picture.primitives);
      // The card starts on it while the page works on.
      gl.flush();
    } else {
      if (!this.pace.ready()) return false;
      gl.bindFramebuffer(gl.FRAMEBUFFER, this.aside());
      if (picture.drawn < picture.primitives) {
        this.drawShare(picture, Math.min(picture.primitives - picture.drawn, this.pace.share));
        this.pace.drew();
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
        return false;
      }
      const [width, height] = [gl.drawingBufferWidth, gl.drawingBufferHeight];
      gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, null);
      gl.blitFramebuffer(0, 0, width, height, 0, 0, width, height, gl.COLOR_BUFFER_BIT, gl.NEAREST);
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    }
    this.pending = null;
    return true;
  }

  // The next `count` primitives of the picture into the framebuffer bound, cleared before the first
  // and the obstacles drawn with it.
  drawShare(picture, count) {
    const gl = this.gl;
    if (picture.drawn === 0) {
      gl.viewport(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight);
      gl.clearColor(this.background.red, this.background.green, this.background.blue, 1.0);
      gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
      this.drawObstacles(picture.clip);
    }
    gl.useProgram(this.flat.program);
    gl.uniformMatrix4fv(this.flat.clip, false, picture.clip);
    if (picture.outlines) {
      gl.bindVertexArray(this.outlines);
      gl.drawArrays(gl.LINES, picture.drawn * 2, count * 2);
    } else {
      gl.bindVertexArray(this.filled);
      gl.drawElements(gl.TRIANGLES, count * 3, gl.UNSIGNED_INT, picture.drawn * 3 * indexBytes);
    }
    picture.drawn += count;
    if (picture.drawn === picture.primitives && this.secondLineCount > 0) {
      // The second cloth over the whole of the first.
      gl.disable(gl.DEPTH_TEST);
      gl.bindVertexArray(this.secondOutlines);
      gl.drawArrays(gl.LINES, 0, this.secondLineCount);
      gl.enable(gl.DEPTH_TEST);
    }
    gl.bindVertexArray(null);
  }

  // The ground and the sphere the card holds, if any.
  drawObstacles(clip) {
    const gl = this.gl;
    const { indices, lineVertices } = this.obstacles;
    if (indices === 0 && lineVertices === 0) return;
    gl.useProgram(this.smooth.program);
    gl.uniformMatrix4fv(this.smooth.clip, false, clip);
    if (indices > 0) {
      gl.enable(gl.POLYGON_OFFSET_FILL);
      gl.bindVertexArray(this.obstacleSurfaces);
      gl.drawElements(gl.TRIANGLES, indices, gl.UNSIGNED_INT, 0);
      gl.disable(gl.POLYGON_OFFSET_FILL);
    }
    if (lineVertices > 0) {
      gl.bindVertexArray(this.obstacleLines);
      gl.drawArrays(gl.LINES, 0, lineVertices);
    }
    gl.bindVertexArray(null);
  }

  // The framebuffer a picture is drawn in over several frames, the size of the canvas's.
  aside() {
    const gl = this.gl;
    const [width, height] = [gl.drawingBufferWidth, gl.drawingBufferHeight];
    if (this.framebuffer && this.framebuffer.width === width && this.framebuffer.height === height) {
      return this.framebuffer.buffer;
    }
    if (this.framebuffer) {
      gl.deleteFramebuffer(this.framebuffer.buffer);
      this.framebuffer.renderbuffers.forEach((buffer) => gl.deleteRenderbuffer(buffer));
    }
    const buffer = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, buffer);
    const renderbuffers = [[gl.RGBA8, gl.COLOR_ATTACHMENT0], [gl.DEPTH_COMPONENT24, gl.DEPTH_ATTACHMENT]].map(
      ([format, attachment]) => {
        const renderbuffer = gl.createRenderbuffer();
        gl.bindRenderbuffer(gl.RENDERBUFFER, renderbuffer);
        gl.renderbufferStorage(gl.RENDERBUFFER, format, width, height);
        gl.framebufferRenderbuffer(gl.FRAMEBUFFER, attachment, gl.RENDERBUFFER, renderbuffer);
        return renderbuffer;
      });
    this.framebuffer = { buffer, renderbuffers, width, height };
    return buffer;
  }
}
