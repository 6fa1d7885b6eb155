// The page's drawing, in WebGL 2, of the picture the session lays out (studio/frame_picture.hpp),
// with its clip matrix, depth-tested, on the background colour of every view. Filled cells share
// their corners: the positions and a colour per particle go to the graphics card every frame, the
// triangles' indices only when the session made them again. The triangles are drawn flat, each in
// the colour of its last vertex, which is the particle that carries its cell's colour. Outlines
// are the cells' edges, each as a line of its own, one pixel wide.

const vertexShader = `#version 300 es
  layout(location = 0) in vec3 position;
  layout(location = 1) in vec3 colour;
  uniform mat4 clip;
  flat out vec3 cellColour;
  void main() {
    cellColour = colour;
    gl_Position = clip * vec4(position, 1.0);
  }`;

const fragmentShader = `#version 300 es
  precision mediump float;
  flat in vec3 cellColour;
  out vec4 pixel;
  void main() { pixel = vec4(cellColour, 1.0); }`;

const positionAttribute = 0;
const colourAttribute = 1;
const floatBytes = 4;
const floatsPerLineVertex = 6;  // x, y, z, red, green, blue

function compile(gl, type, source) {
  const shader = gl.createShader(type);
  gl.shaderSource(shader, source);
  gl.compileShader(shader);
  if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
  return shader;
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
    const program = gl.createProgram();
    gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, vertexShader));
    gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, fragmentShader));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
    gl.useProgram(program);
    this.clip = gl.getUniformLocation(program, 'clip');
    gl.enable(gl.DEPTH_TEST);

    // Filled: positions and colours in buffers of their own, a particle after the other, and the
    // triangles' indices.
    this.filled = gl.createVertexArray();
    gl.bindVertexArray(this.filled);
    this.positions = this.attributeBuffer(positionAttribute, 0, 0);
    this.colours = this.attributeBuffer(colourAttribute, 0, 0);
    this.triangles = gl.createBuffer();
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, this.triangles);
    this.triangleIndices = 0;
    this.trianglesGeneration = null;  // of the indices the card holds

    // Outlines: each vertex with its colour.
    this.outlines = gl.createVertexArray();
    gl.bindVertexArray(this.outlines);
    const stride = floatsPerLineVertex * floatBytes;
    this.lines = this.attributeBuffer(positionAttribute, stride, 0);
    gl.vertexAttribPointer(colourAttribute, 3, gl.FLOAT, false, stride, 3 * floatBytes);
    gl.enableVertexAttribArray(colourAttribute);
    gl.bindVertexArray(null);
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

  // picture: what Session.picture gives, drawn before the session is called again (its arrays
  // view the session's memory).
  draw(picture) {
    const gl = this.gl;
    gl.viewport(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight);
    gl.clearColor(this.background.red, this.background.green, this.background.blue, 1.0);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    gl.uniformMatrix4fv(this.clip, false, picture.clip);
    if (picture.outlines) {
      gl.bindVertexArray(this.outlines);
      gl.bindBuffer(gl.ARRAY_BUFFER, this.lines);
      gl.bufferData(gl.ARRAY_BUFFER, picture.lines, gl.DYNAMIC_DRAW);
      gl.drawArrays(gl.LINES, 0, picture.lines.length / floatsPerLineVertex);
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
      gl.drawElements(gl.TRIANGLES, this.triangleIndices, gl.UNSIGNED_INT, 0);
    }
    gl.bindVertexArray(null);
  }

  // What was drawn goes to the graphics card now, not when the page's work for the frame is done.
  flush() {
    this.gl.flush();
  }
}
